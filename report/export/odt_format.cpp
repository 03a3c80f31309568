/*
 * Writes a report as an OpenDocument text document that reproduces each page's layout. Each page
 * becomes one paragraph whose style opens a master page sized to its paper. Each item the job
 * keeps becomes a frame, line or rectangle anchored to that paragraph at absolute page
 * coordinates. Styles collects and deduplicates the styles those elements need while the pages go
 * into a pending body. Only afterwards is content.xml written: the gathered font declarations and
 * automatic styles, then the body. styles.xml then gets the dash patterns, page layouts and master
 * pages collected along the way.
 */
#include "odt_format.h"

#include "layout_export.h"
#include "odf_package.h"
#include "target_file.h"

#include <QColor>
#include <map>
#include <set>

namespace quelvar::report {

namespace {

    // Lengths go out in millimetres with two decimals, so values equal to the hundredth give the
    // same text, which the style keys rely on.
    QString mm(double units) { return QString::number(unitsToMm(units), 'f', 2) + QStringLiteral("mm"); }

    // QColor's name gives "#rrggbb", without alpha.
    QString colour(QRgb rgb) { return QColor::fromRgb(rgb).name(); }

    QString textAlign(HAlign align)
    {
        switch (align) {
        case HAlign::Center:
            return QStringLiteral("center");
        case HAlign::Right:
            return QStringLiteral("end");
        case HAlign::Justify:
            // The returned text closes the text-align attribute and opens fo:text-align-last, so a
            // justified paragraph still starts its last line at the start side.
            return QStringLiteral("justify\" fo:text-align-last=\"start");
        // Left, and any value not listed, falls through to "start".
        case HAlign::Left:
            break;
        }
        return QStringLiteral("start");
    }

    QString verticalAlign(VAlign align)
    {
        switch (align) {
        case VAlign::Center:
            return QStringLiteral("middle");
        case VAlign::Bottom:
            return QStringLiteral("bottom");
        case VAlign::Top:
            break;
        }
        return QStringLiteral("top");
    }

    // Names by which line styles refer to the stroke-dash entries of styles.xml; Solid gets an
    // empty name, meaning no dash.
    QString dashName(LineStyle style)
    {
        switch (style) {
        case LineStyle::Dash:
            return QStringLiteral("Guion");
        case LineStyle::Dot:
            return QStringLiteral("Punto");
        case LineStyle::DashDot:
            return QStringLiteral("GuionPunto");
        case LineStyle::Solid:
            break;
        }
        return {};
    }

    // Every shape sits on the page where its paragraph is, at its place from the paper's corner,
    // and lets the others and the text run through it.
    const QString kPlacement = QStringLiteral(
        "style:wrap=\"run-through\" style:run-through=\"foreground\" "
        "style:number-wrapped-paragraphs=\"no-limit\" "
        "style:vertical-pos=\"from-top\" style:vertical-rel=\"page\" style:horizontal-pos=\"from-left\" "
        "style:horizontal-rel=\"page\" style:flow-with-text=\"false\" fo:margin-left=\"0mm\" "
        "fo:margin-right=\"0mm\" fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\" style:shadow=\"none\"");

    // The styles a document uses, named in the order they are first needed.
    class Styles {
    public:
        // Builds a paragraph style from the item's alignment and font, with zero margins and
        // indent and no hyphenation, and records the family for the font-face declarations. The
        // size in points is converted from the font's pixel height.
        QString paragraph(const PageItem& text)
        {
            const Font& f = text.font;
            QString properties
                = QStringLiteral("<style:paragraph-properties fo:text-align=\"%1\" fo:margin-left=\"0mm\" "
                                 "fo:margin-right=\"0mm\" fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\" "
                                 "fo:text-indent=\"0mm\"/><style:text-properties style:font-name=\"%2\" "
                                 "fo:font-size=\"%3pt\" fo:color=\"%4\" fo:hyphenate=\"false\"")
                      .arg(textAlign(text.hAlign), xmlEscaped(f.family),
                          QString::number(unitsToPoints(f.pixelHeight)), colour(text.color));
            if (f.bold)
                properties += QStringLiteral(" fo:font-weight=\"bold\"");
            if (f.italic)
                properties += QStringLiteral(" fo:font-style=\"italic\"");
            if (f.underline)
                properties += QStringLiteral(
                    " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
                    "style:text-underline-color=\"font-color\"");
            if (f.strikeOut)
                properties += QStringLiteral(" style:text-line-through-style=\"solid\"");
            properties += QStringLiteral("/>");
            // emplace keeps an existing entry, so a family counts as a symbol font only if its
            // first use did.
            m_fonts.emplace(f.family, f.charset == CharacterSet::Symbol);
            return named(m_paragraphs, QStringLiteral("P"), QStringLiteral("paragraph"), properties);
        }

        // Frame style: the shared placement, padding from the item's horizontal and vertical gaps,
        // no border, fill or stroke, and the text's vertical alignment inside the box.
        QString frame(const PageItem& text)
        {
            return named(m_graphics, QStringLiteral("fr"), QStringLiteral("graphic"),
                QStringLiteral(
                    "<style:graphic-properties %1 fo:padding-left=\"%2\" fo:padding-right=\"%2\" "
                    "fo:padding-top=\"%3\" fo:padding-bottom=\"%3\" fo:border=\"none\" draw:fill=\"none\" "
                    "draw:stroke=\"none\" draw:textarea-vertical-align=\"%4\"/>")
                    .arg(kPlacement, mm(text.gapX), mm(text.gapY), verticalAlign(text.vAlign)));
        }

        QString line(const PageItem& line)
        {
            const QString dash = dashName(line.lineStyle);
            // Solid is recorded too; stylesXml skips it.
            m_dashes.insert(line.lineStyle);
            // A solid line gets a plain solid stroke with no dash reference; other styles get a
            // dashed stroke that names its pattern.
            return named(m_graphics, QStringLiteral("fr"), QStringLiteral("graphic"),
                QStringLiteral("<style:graphic-properties %1 draw:stroke=\"%2\"%3 svg:stroke-width=\"%4\" "
                               "svg:stroke-color=\"%5\" draw:fill=\"none\"/>")
                    .arg(kPlacement, dash.isEmpty() ? QStringLiteral("solid") : QStringLiteral("dash"),
                        dash.isEmpty() ? QString() : QStringLiteral(" draw:stroke-dash=\"%1\"").arg(dash),
                        mm(line.lineWidth), colour(line.color)));
        }

        QString fill(const PageItem& fill)
        {
            return named(m_graphics, QStringLiteral("fr"), QStringLiteral("graphic"),
                QStringLiteral("<style:graphic-properties %1 draw:stroke=\"none\" draw:fill=\"solid\" "
                               "draw:fill-color=\"%2\"/>")
                    .arg(kPlacement, colour(fill.color)));
        }

        /// The paragraph that starts a page of this size and these margins.
        QString page(const PreparedPage& page)
        {
            const QMarginsF margins = pageMargins(page);
            const bool landscape = page.size.width() > page.size.height();
            const QString layout
                = QStringLiteral("<style:page-layout-properties fo:page-width=\"%1\" fo:page-height=\"%2\" "
                                 "style:print-orientation=\"%3\" fo:margin-left=\"%4\" fo:margin-top=\"%5\" "
                                 "fo:margin-right=\"%6\" fo:margin-bottom=\"%7\"/>")
                      .arg(mm(page.size.width()), mm(page.size.height()),
                          landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                          mm(margins.left()), mm(margins.top()), mm(margins.right()), mm(margins.bottom()));
            // Margins differ a little from page to page; one page style per paper size is enough.
            const QString size = mm(page.size.width()) + u'x' + mm(page.size.height());
            // The key reads like "210.00mmx297.00mm". A new size appends layout "plN" and master
            // page "PaginaN", N being the count of sizes including this one.
            auto found = m_pageSizes.find(size);
            if (found == m_pageSizes.end()) {
                const QString number = QString::number(m_pageSizes.size() + 1);
                m_pageLayouts
                    += QStringLiteral("<style:page-layout style:name=\"pl%1\">%2</style:page-layout>")
                           .arg(number, layout);
                m_masterPages += QStringLiteral(
                    "<style:master-page style:name=\"Pagina%1\" style:page-layout-name=\"pl%1\"/>")
                                     .arg(number);
                found = m_pageSizes.emplace(size, number).first;
            }
            // The master-page name goes in as an extra attribute, and since it is part of the key,
            // each paper size gets one paragraph style that its later pages reuse.
            return named(m_paragraphs, QStringLiteral("P"), QStringLiteral("paragraph"),
                QStringLiteral(
                    "<style:paragraph-properties fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\"/>"),
                QStringLiteral(" style:master-page-name=\"Pagina%1\"").arg(found->second));
        }

        /// The font declarations and automatic styles of content.xml.
        QString contentStyles() const
        {
            QString out = QStringLiteral("<office:font-face-decls>");
            // std::map gives one declaration per family, sorted by name; the svg:font-family value
            // is the family in single quotes, escaped as a whole.
            for (const auto& [family, symbol] : m_fonts) {
                out += QStringLiteral("<style:font-face style:name=\"%1\" svg:font-family=\"%2\" "
                                      "style:font-pitch=\"variable\"%3/>")
                           .arg(xmlEscaped(family), xmlEscaped(u'\'' + family + u'\''),
                               symbol ? QStringLiteral(" style:font-charset=\"x-symbol\"") : QString());
            }
            // m_automatic holds every paragraph and graphic style in the order they were first
            // asked for.
            return out + QStringLiteral("</office:font-face-decls><office:automatic-styles>") + m_automatic
                + QStringLiteral("</office:automatic-styles>");
        }

        /// The whole of styles.xml: dash patterns, page layouts and master pages.
        QByteArray stylesXml() const
        {
            // The dashes of the preview's pen, in widths of the line.
            static const std::map<LineStyle, QString> patterns {
                { LineStyle::Dash,
                    QStringLiteral("draw:dots1=\"1\" draw:dots1-length=\"400%\" draw:distance=\"200%\"") },
                { LineStyle::Dot,
                    QStringLiteral("draw:dots1=\"1\" draw:dots1-length=\"100%\" draw:distance=\"200%\"") },
                { LineStyle::DashDot,
                    QStringLiteral("draw:dots1=\"1\" draw:dots1-length=\"400%\" draw:dots2=\"1\" "
                                   "draw:dots2-length=\"100%\" draw:distance=\"200%\"") },
            };
            QString dashes;
            // Only the line styles actually used get a pattern. Solid has none, and patterns.at
            // would throw for it.
            for (LineStyle style : m_dashes) {
                if (style != LineStyle::Solid)
                    dashes += QStringLiteral("<draw:stroke-dash draw:name=\"%1\" draw:style=\"rect\" %2/>")
                                  .arg(dashName(style), patterns.at(style));
            }
            // Dash patterns go in office:styles, page layouts in the automatic styles and master
            // pages in the master styles, where the page paragraphs' master-page names find them.
            return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles ")
                + QString::fromLatin1(kOdfNamespaces) + QStringLiteral(" office:version=\"")
                + QString::fromLatin1(kOdfVersion) + QStringLiteral("\"><office:styles>") + dashes
                + QStringLiteral("</office:styles><office:automatic-styles>") + m_pageLayouts
                + QStringLiteral("</office:automatic-styles><office:master-styles>") + m_masterPages
                + QStringLiteral("</office:master-styles></office:document-styles>\n"))
                .toUtf8();
        }

    private:
        // Returns the name of the style with these properties and attributes, creating it only the
        // first time. The name is the prefix plus the map's size plus one, so names run P1, P2 and
        // so on within each map, and the new style element is appended to m_automatic. Frames,
        // lines and fills share one map and so one "fr" numbering.
        QString named(std::map<QString, QString>& names, const QString& prefix, const QString& family,
            const QString& properties, const QString& attributes = {})
        {
            const QString key = attributes + properties;
            auto found = names.find(key);
            if (found != names.end())
                return found->second;
            const QString name = prefix + QString::number(names.size() + 1);
            m_automatic
                += QStringLiteral("<style:style style:name=\"%1\" style:family=\"%2\"%3>%4</style:style>")
                       .arg(name, family, attributes, properties);
            return names.emplace(key, name).first->second;
        }

        // Keys are attributes followed by properties, values the style names; text paragraphs and
        // page paragraphs share this map.
        std::map<QString, QString> m_paragraphs;
        std::map<QString, QString> m_graphics;
        std::map<QString, bool> m_fonts; // family, whether it is a symbol font
        std::set<LineStyle> m_dashes;
        // Paper-size key to the number used in that size's layout and master-page names.
        std::map<QString, QString> m_pageSizes;
        QString m_automatic;
        QString m_pageLayouts;
        QString m_masterPages;
    };

} // namespace

std::vector<ExportOption> OdtFormat::options() const
{
    // The author option is read back by kAuthorOption in write for meta.xml.
    return { fillsOption(true), omitPageBandsOption(), authorOption() };
}

bool OdtFormat::write(const ExportJob& job) const
{
    TargetFile target(job.fileName);
    // The pages go to a file of their own while the styles they need are gathered; content.xml
    // is then the styles followed by that file.
    PendingBody body(target);
    Styles styles;
    TextBoxes boxes;
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // A false step stops the export before anything is packaged, and the target is not
        // committed.
        if (!job.step(i))
            return false;
        const PreparedPage page = job.report->page(job.pages[i]);
        // The page's opening paragraph, whose style starts that paper size's master page; all the
        // page's shapes are anchored to it.
        QString xml = QStringLiteral("<text:p text:style-name=\"%1\">").arg(styles.page(page));
        // Counts only written items, so shapes stack in the order of page.items.
        int z = 0;
        for (const PageItem& item : page.items) {
            // Items the job leaves out take no z-index.
            if (!writesItem(job, item))
                continue;
            switch (item.kind) {
            case PageItem::Kind::Text: {
                const QRectF box = boxes.box(item);
                // A clipped text gets a fixed svg:height on the frame. Otherwise the height is a
                // minimum on the text box, so the box can grow with its text. Exactly one of the
                // %6 and %7 slots gets this attribute; the other stays empty.
                const QString height
                    = QStringLiteral("%1=\"%2\"")
                          .arg(item.clipped ? QStringLiteral("svg:height") : QStringLiteral("fo:min-height"),
                              mm(box.height()));
                xml += QStringLiteral(
                    "<draw:frame draw:style-name=\"%1\" text:anchor-type=\"paragraph\" "
                    "draw:z-index=\"%2\" svg:x=\"%3\" svg:y=\"%4\" svg:width=\"%5\"%6><draw:text-box%7>"
                    "<text:p text:style-name=\"%8\">%9</text:p></draw:text-box></draw:frame>")
                           .arg(styles.frame(item), QString::number(z++), mm(box.left()), mm(box.top()),
                               mm(box.width()), item.clipped ? QStringLiteral(" ") + height : QString(),
                               item.clipped ? QString() : QStringLiteral(" ") + height,
                               styles.paragraph(item), odfText(item.text));
                break;
            }
            case PageItem::Kind::Line:
                // A line runs from its box's top-left corner to its bottom-right corner.
                xml += QStringLiteral(
                    "<draw:line draw:style-name=\"%1\" text:anchor-type=\"paragraph\" "
                    "draw:z-index=\"%2\" svg:x1=\"%3\" svg:y1=\"%4\" svg:x2=\"%5\" svg:y2=\"%6\"/>")
                           .arg(styles.line(item), QString::number(z++), mm(item.box.left()),
                               mm(item.box.top()), mm(item.box.right()), mm(item.box.bottom()));
                break;
            case PageItem::Kind::Fill:
                xml += QStringLiteral("<draw:rect draw:style-name=\"%1\" text:anchor-type=\"paragraph\" "
                                      "draw:z-index=\"%2\" svg:x=\"%3\" svg:y=\"%4\" svg:width=\"%5\" "
                                      "svg:height=\"%6\"/>")
                           .arg(styles.fill(item), QString::number(z++), mm(item.box.left()),
                               mm(item.box.top()), mm(item.box.width()), mm(item.box.height()));
                break;
            }
        }
        xml += QStringLiteral("</text:p>\n");
        body.write(xml);
    }
    // An empty report still needs a paragraph inside office:text.
    if (job.pages.empty())
        body.write(QByteArray("<text:p/>"));

    OdfPackage package(target, QStringLiteral("application/vnd.oasis.opendocument.text"));
    QIODevice& content = package.addStream(QStringLiteral("content.xml"));
    // The font declarations and automatic styles are complete only once every page has asked for
    // its styles, so they are written now, ahead of the body copied next.
    writeAll(target, content,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content " + QByteArray(kOdfNamespaces)
            + " office:version=\"" + kOdfVersion + "\">" + styles.contentStyles().toUtf8()
            + "<office:body><office:text>\n");
    body.copyTo(content);
    writeAll(target, content, "</office:text></office:body></office:document-content>\n");
    package.add(QStringLiteral("styles.xml"), styles.stylesXml());
    package.add(QStringLiteral("meta.xml"), odfMeta(job.title, job.text(kAuthorOption)));
    package.close();
    // Committed only after the package is closed.
    target.commit();
    return true;
}

} // namespace quelvar::report
