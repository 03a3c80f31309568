#include "document.h"

#include <QUndoCommand>

namespace quelvar::report {

namespace {

    bool sameStructure(const ReportDefinition& a, const ReportDefinition& b)
    {
        if (a.pages.size() != b.pages.size())
            return false;
        for (size_t p = 0; p < a.pages.size(); ++p) {
            const auto& ba = a.pages[p].bands;
            const auto& bb = b.pages[p].bands;
            if (ba.size() != bb.size())
                return false;
            for (size_t i = 0; i < ba.size(); ++i)
                if (ba[i].objects.size() != bb[i].objects.size() || ba[i].kind != bb[i].kind)
                    return false;
        }
        return true;
    }

} // namespace

// Whole definitions before and after: a listing is a few kilobytes, and one kind of step for every
// change keeps undo exact whatever the change was.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignDocument& document, const QString& text, ReportDefinition before,
        ReportDefinition after, QString mergeKey)
        : QUndoCommand(text)
        , m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_mergeKey(std::move(mergeKey))
    {
    }
    void undo() override { m_document.set(m_before); }
    void redo() override { m_document.set(m_after); }
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        auto next = static_cast<const SnapshotCommand*>(other);
        if (next->m_mergeKey != m_mergeKey)
            return false;
        m_after = next->m_after;
        return true;
    }

private:
    DesignDocument& m_document;
    ReportDefinition m_before;
    ReportDefinition m_after;
    QString m_mergeKey;
};

DesignDocument::DesignDocument(QObject* parent)
    : QObject(parent)
{
}

void DesignDocument::reset(const ReportDefinition& definition)
{
    m_undo.clear();
    m_definition = definition;
    m_undo.setClean();
    Q_EMIT changed(true);
}

void DesignDocument::change(
    const QString& text, const std::function<void(ReportDefinition&)>& edit, const QString& mergeKey)
{
    ReportDefinition after = m_definition;
    edit(after);
    if (after == m_definition)
        return;
    m_undo.push(new SnapshotCommand(*this, text, m_definition, std::move(after), mergeKey));
}

void DesignDocument::set(const ReportDefinition& definition)
{
    const bool structural = !sameStructure(m_definition, definition);
    m_definition = definition;
    Q_EMIT changed(structural);
}

const Band* DesignDocument::band(ObjectRef ref) const
{
    if (ref.page < 0 || ref.page >= int(m_definition.pages.size()))
        return nullptr;
    const auto& bands = m_definition.pages[ref.page].bands;
    return ref.band >= 0 && ref.band < int(bands.size()) ? &bands[ref.band] : nullptr;
}

const ReportObject* DesignDocument::object(ObjectRef ref) const
{
    const Band* b = band(ref);
    if (!b || ref.object < 0 || ref.object >= int(b->objects.size()))
        return nullptr;
    return &b->objects[ref.object];
}

QString DesignDocument::freeName(const QString& prefix) const
{
    ReportDefinition copy = m_definition;
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!findObject(copy, name).found())
            return name;
    }
}

} // namespace quelvar::report
