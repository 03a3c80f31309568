// The pages of a prepared report one below the other, painted only where they are visible.
#pragma once

#include "painter.h"
#include "prepared_report.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QPixmap>
#include <vector>

namespace quelvar::report {

class PageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class ZoomMode { Percent, PageWidth, WholePage };

    explicit PageView(QWidget* parent = nullptr);

    /// The view reads `report` until another one is set; it must outlive its use here.
    void setReport(const PreparedReport* report);
    /// Lays out the pages the report gained since the last call. Once it is finished, the pages
    /// painted before are painted again, since the page count they show may have changed.
    void updatePages();
    const PreparedReport* report() const { return m_report; }

    void setZoom(double factor); ///< 1.0 shows a page at its printed size
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_mode; }
    double zoom() const { return m_zoom; }

    /// The page whose area holds the point a third of the way down the view, counted from 0; -1
    /// without pages.
    int currentPage() const { return m_current; }
    void goToPage(int index);
    /// Marks `box` (report units) on page `index` and scrolls it into view; an empty box clears it.
    void highlight(int index, const QRectF& box);
    int highlightedPage() const { return m_highlightPage; }

    /// How many pages were painted since the report was set, for tests and the benchmark.
    int pagesPainted() const { return m_pagesPainted; }

Q_SIGNALS:
    void currentPageChanged(int index);
    void zoomChanged(double factor);
    /// The view has been painted: what it shows is on the screen.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double scale() const; // device-independent pixels per report unit
    void addPages(); // extends the layout to the report's pages
    void relayout();
    void updateCurrent();
    QRect pageRect(int index) const; // in content coordinates
    int pageAt(int y) const; // content coordinates
    QPixmap pagePixmap(int index, QSize size);
    void paintPages(const QRect& area); // viewport coordinates

    const PreparedReport* m_report = nullptr;
    PagePainter m_painter;
    ZoomMode m_mode = ZoomMode::Percent;
    double m_zoom = 1.0;
    // Page tops in report units, with a final entry for the end of the last page.
    std::vector<double> m_tops;
    double m_maxWidth = 0;
    bool m_finished = true; // the report was finished at the last layout
    int m_current = -1;
    int m_highlightPage = -1;
    QRectF m_highlightBox;
    int m_pagesPainted = 0;
    QCache<int, QPixmap> m_pixmaps { 12 };
};

} // namespace quelvar::report
