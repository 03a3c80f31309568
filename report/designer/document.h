// The definition being designed, changed only through undoable commands.
#pragma once

#include "model.h"

#include <QObject>
#include <QUndoStack>
#include <functional>

namespace quelvar::report {

/// Where an object or a band lies in the definition; object is -1 for the band itself, and band
/// -1 too for the page itself.
struct ObjectRef {
    int page = 0;
    int band = 0;
    int object = -1;
    bool isBand() const { return object < 0; }
    bool isPage() const { return band < 0; }
    auto operator<=>(const ObjectRef&) const = default;
};

/// The kind of a band as the designer names it.
QString bandKindName(BandKind kind);

Band& bandOf(ReportDefinition& definition, ObjectRef ref);
ReportObject& objectOf(ReportDefinition& definition, ObjectRef ref);

/// A name no component of `definition` has yet: `prefix` followed by the lowest free number.
QString freeName(const ReportDefinition& definition, const QString& prefix);

/// Gives a band a new height. The bands designed below it move by the difference, so the gaps
/// between bands stay, and with them the order that ties group bands to their data band.
void setBandHeight(ReportPage& page, int band, double height);

class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(QObject* parent = nullptr);

    const ReportDefinition& definition() const { return m_definition; }
    QUndoStack& undoStack() { return m_undo; }

    /// Starts afresh on `definition`: no history, nothing unsaved.
    void reset(const ReportDefinition& definition);

    /// Applies `edit` to a copy of the definition and pushes it as one undoable step named `text`.
    /// Steps with the same non-empty `mergeKey` in a row become one (typing, arrow-key moves).
    /// An edit that changes nothing leaves no step.
    void change(const QString& text, const std::function<void(ReportDefinition&)>& edit,
        const QString& mergeKey = {});

    const ReportPage* page(int index) const;
    const Band* band(ObjectRef ref) const;
    const ReportObject* object(ObjectRef ref) const;

    QString freeName(const QString& prefix) const { return report::freeName(m_definition, prefix); }
    /// Whether a page, band or object other than `self` is called `name`, letter case aside:
    /// the report run finds its objects by name, so only the first of two equal names is reached.
    bool nameTaken(const QString& name, ObjectRef self) const;

Q_SIGNALS:
    /// The definition changed; `structural` when pages, bands or objects were added or removed.
    void changed(bool structural);
    /// After `changed`: the first page the change touched, so that an undo shows what it undid.
    void pageTouched(int page);

private:
    friend class SnapshotCommand;
    void set(const ReportDefinition& definition);
    ReportDefinition m_definition;
    QUndoStack m_undo;
};

} // namespace quelvar::report
