// A ruler in millimetres along the top or the left of the design surface, measured from the
// printable area's corner as the property panel's positions are.
#pragma once

#include <QWidget>
#include <optional>

class QGraphicsView;

namespace quelvar::report {

class Ruler : public QWidget {
    Q_OBJECT
public:
    Ruler(Qt::Orientation orientation, QGraphicsView& view, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    /// Marks where the mouse is, in surface units.
    void setMarker(double units);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    QGraphicsView& m_view;
    std::optional<double> m_marker;
};

} // namespace quelvar::report
