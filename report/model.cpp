/*
 * Finds components of a report definition by name and turns a text into an object's lines.
 * findObject walks the printed pages, their bands and the bands' objects, then the data pages, and
 * compares names with ASCII-only case folding. It returns pointers into the definition's vectors,
 * so they stay good only until one of those vectors is resized. findTextObject narrows that search
 * to text objects, and setText replaces an object's lines with what splitLines gives.
 */
#include "model.h"

namespace quelvar::report {

namespace {

    bool sameName(const QString& a, QStringView b)
    {
        // ASCII letters only: a name that differs in some other letter's case is another name.
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            char16_t x = a[i].unicode();
            char16_t y = b[i].unicode();
            // Only 'a'..'z' are moved down by 32 to 'A'..'Z', so "Memo1" and "MEMO1" match while
            // an accented letter must match exactly.
            if (x >= u'a' && x <= u'z')
                x = char16_t(x - 32);
            if (y >= u'a' && y <= u'z')
                y = char16_t(y - 32);
            if (x != y)
                return false;
        }
        return true;
    }

} // namespace

FoundObject findObject(ReportDefinition& definition, QStringView name)
{
    FoundObject result;
    for (ReportPage& page : definition.pages) {
        // A page that matches is returned before its bands are looked at, so a band of the same
        // name as its page is never found.
        if (sameName(page.name, name)) {
            result.page = &page;
            return result;
        }
        for (Band& band : page.bands) {
            if (sameName(band.name, name)) {
                result.page = &page;
                result.band = &band;
                return result;
            }
            for (ReportObject& object : band.objects) {
                if (sameName(object.name, name)) {
                    result.page = &page;
                    result.band = &band;
                    result.object = &object;
                    return result;
                }
            }
        }
    }
    // Data pages come only after every printed page, so a printed component of the same name hides
    // a data page.
    for (DataPage& page : definition.dataPages) {
        if (sameName(page.name, name)) {
            result.dataPage = &page;
            return result;
        }
    }
    return result;
}

ReportObject* findTextObject(ReportDefinition& definition, QStringView name)
{
    const FoundObject found = findObject(definition, name);
    // Only the first match counts: when a page or band carries the name, the result is nullptr
    // even if a text object has it too.
    return found.object && found.object->kind == ObjectKind::Text ? found.object : nullptr;
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n' || c == u'\u2028') {
            lines.append(text.mid(start, i - start).toString());
            // CR LF counts as one break: for "a\r\nb" the CR at 1 skips two, start becomes 3,
            // giving ["a","b"]; "a\n\nb" gives ["a","","b"].
            i += c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Text after the last break is kept, and a text ending in a break adds nothing: "a\n" gives
    // ["a"].
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

void setText(ReportObject& object, QStringView text) { object.lines = splitLines(text); }

} // namespace quelvar::report
