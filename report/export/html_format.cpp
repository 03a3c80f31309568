/*
 * Writes a report as one HTML document in which each page is a relatively positioned div of the
 * paper's height, and of its width when the width is fixed, holding one absolutely placed div per
 * text, line or fill. Pages are built one at a time and go into a PendingBody, because TextClasses
 * collects the text styles while the pages are built and the style sheet in the head is complete
 * only after the last page. After the loop the head is assembled from the first page's size and
 * the chosen options. The head, the buffered body and the closing tags then go to the target,
 * which is committed last.
 */
#include "html_format.h"

#include "layout_export.h"
#include "odf_package.h"
#include "target_file.h"

#include <QColor>
#include <cmath>
#include <map>

namespace quelvar::report {

namespace {

    // These are option keys: options() offers them with their defaults and write() reads them back
    // through job.flag.
    const QString kFixedWidth = QStringLiteral("fixedWidth");
    const QString kCentered = QStringLiteral("centered");
    const QString kPrintOnOpen = QStringLiteral("printOnOpen");

    // Report units are pixels of 96 to the inch, as CSS pixels are.
    QString number(double value) { return QString::number(std::round(value * 100) / 100, 'g', 12); }
    // number rounds to hundredths before printing up to 12 significant digits, so 12.3456 gives
    // "12.35" and 10.0 gives "10"; px appends the CSS unit to that.
    QString px(double units) { return number(units) + QStringLiteral("px"); }
    // QColor::name gives the "#rrggbb" form, so any alpha in the value is dropped.
    QString colour(QRgb rgb) { return QColor::fromRgb(rgb).name(); }

    // A font name as CSS reads it in quotes; whatever could end the quotes or the style sheet
    // goes.
    QString cssName(const QString& family)
    {
        // Only letters, digits, spaces, hyphens and underscores are kept, so a family like "My
        // Font-2" passes unchanged while quotes, semicolons and braces are removed.
        QString name;
        for (QChar c : family) {
            if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_')
                name += c;
        }
        return name;
    }

    // Left breaks out to the shared return, so Left and any value the switch does not name both
    // give "left".
    QString textAlign(HAlign align)
    {
        switch (align) {
        case HAlign::Center:
            return QStringLiteral("center");
        case HAlign::Right:
            return QStringLiteral("right");
        case HAlign::Justify:
            return QStringLiteral("justify");
        case HAlign::Left:
            break;
        }
        return QStringLiteral("left");
    }

    // Dash and DashDot both become "dashed", since CSS borders have no dash-dot style; Solid and
    // unnamed values give "solid".
    QString borderStyle(LineStyle style)
    {
        switch (style) {
        case LineStyle::Dash:
        case LineStyle::DashDot:
            return QStringLiteral("dashed");
        case LineStyle::Dot:
            return QStringLiteral("dotted");
        case LineStyle::Solid:
            break;
        }
        return QStringLiteral("solid");
    }

    // One class for each look of text a document uses, in the order first needed.
    class TextClasses {
    public:
        // The whole CSS declaration of the item is the lookup key, so items that look alike share
        // one class. A new look gets the next name (s1, s2, ...) from the map's size before
        // insertion, and its rule is appended to m_css in first-use order.
        QString of(const PageItem& text)
        {
            const Font& f = text.font;
            // For a bold 13-pixel family "Sans" in black, left aligned, with gapY 2 and gapX 1,
            // this gives font:bold 13px
            // 'Sans',sans-serif;color:#000000;text-align:left;padding:2px 1px, with the vertical
            // gap first as CSS padding expects.
            QString css
                = QStringLiteral("font:%1%2%3 '%4',sans-serif;color:%5;text-align:%6;padding:%7 %8")
                      .arg(f.italic ? QStringLiteral("italic ") : QString(),
                          f.bold ? QStringLiteral("bold ") : QString(), px(f.pixelHeight), cssName(f.family),
                          colour(text.color), textAlign(text.hAlign), px(text.gapY), px(text.gapX));
            // Underline and strike-out share a single text-decoration value, "underline
            // line-through" when both are set.
            if (f.underline || f.strikeOut) {
                css += QStringLiteral(";text-decoration:%1%2")
                           .arg(f.underline ? QStringLiteral("underline ") : QString(),
                               f.strikeOut ? QStringLiteral("line-through") : QString());
            }
            // This overrides the pre-wrap that .t sets in the head, so a line without word wrap
            // never breaks.
            if (!text.wordWrap)
                css += QStringLiteral(";white-space:pre");
            if (text.clipped)
                css += QStringLiteral(";overflow:hidden");
            // Vertical alignment inside the fixed-height box comes from making it a column
            // flexbox: Center centres the text, and any other non-top value pushes it to the
            // bottom.
            if (text.vAlign != VAlign::Top) {
                css += QStringLiteral(";display:flex;flex-direction:column;justify-content:")
                    + (text.vAlign == VAlign::Center ? QStringLiteral("center") : QStringLiteral("flex-end"));
            }
            auto found = m_classes.find(css);
            if (found == m_classes.end()) {
                const QString name = QStringLiteral("s") + QString::number(m_classes.size() + 1);
                m_css += QStringLiteral(".%1{%2}\n").arg(name, css);
                found = m_classes.emplace(css, name).first;
            }
            return found->second;
        }

        const QString& css() const { return m_css; }

    private:
        // Maps a declaration text to its class name.
        std::map<QString, QString> m_classes;
        QString m_css;
    };

    // Where things go on the page: in pixels, or across in hundredths of the page's width when
    // the page takes the window's width.
    struct Placement {
        // When fixedWidth is set, horizontal values stay in pixels; otherwise they are percentages
        // of pageWidth, so the page stretches with the window. Vertical values are always pixels.
        bool fixedWidth;
        double pageWidth;

        QString x(double units) const
        {
            // On a page 794 wide, x(397) gives "397px" with fixed width and "50%" without it.
            return fixedWidth ? px(units) : number(units * 100 / pageWidth) + u'%';
        }
        QString box(const QRectF& r) const
        {
            return QStringLiteral("left:%1;top:%2;width:%3;height:%4")
                .arg(x(r.left()), px(r.top()), x(r.width()), px(r.height()));
        }
    };

    // A line item becomes an empty div whose top border is the stroke. The div starts at the
    // line's start point and is as long as the line, and a slanted line is rotated about its
    // start.
    QString line(const PageItem& item, const Placement& at)
    {
        // A border along the top of a box as long as the line, turned about the line's start.
        const QPointF from = item.box.topLeft(), to = item.box.bottomRight();
        // For a line from (0,0) to (30,40), length is 50 and angle about 53.13 degrees, clockwise
        // because y grows downward, the same sense as CSS rotate.
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        const double angle = std::atan2(to.y() - from.y(), to.x() - from.x()) * 180 / M_PI;
        const double w = item.lineWidth;
        // Top is raised by half the stroke width, so the stroke is centred on the line's y instead
        // of hanging below it.
        QString style = QStringLiteral("left:%1;top:%2;border-top:%3 %4 %5;")
                            .arg(at.x(from.x()), px(from.y() - w / 2), px(w), borderStyle(item.lineStyle),
                                colour(item.color));
        // Only an angle of 0 (horizontal, left to right) takes its width through Placement and can
        // become a percentage. Every other line, a vertical one at 90 degrees or a right-to-left
        // one at 180, keeps its length in pixels and is rotated.
        if (std::abs(angle) < 1e-9) {
            style += QStringLiteral("width:") + at.x(length);
        } else {
            // The origin at half the stroke width lies on the border's centre line at the start
            // point, which is where top placed the line's start.
            style += QStringLiteral("width:%1;transform-origin:0 %2;transform:rotate(%3deg)")
                         .arg(px(length), px(w / 2), number(angle));
        }
        return QStringLiteral("<div class=\"l\" style=\"%1\"></div>\n").arg(style);
    }

} // namespace

// Fixed width is on by default, while centring, fills and printing on open are off until the user
// turns them on.
std::vector<ExportOption> HtmlFormat::options() const
{
    return {
        { kFixedWidth, QStringLiteral("Páginas de ancho fijo"), ExportOption::Kind::Flag, true, {} },
        { kCentered, QStringLiteral("Páginas centradas en la ventana"), ExportOption::Kind::Flag, false, {} },
        fillsOption(false),
        { kPrintOnOpen, QStringLiteral("Imprimir al abrir"), ExportOption::Kind::Flag, false, {} },
    };
}

bool HtmlFormat::write(const ExportJob& job) const
{
    TargetFile target(job.fileName);
    // The text classes go in the head but are known only after the last page.
    PendingBody body(target);
    TextClasses classes;
    TextBoxes boxes;
    QSizeF firstSize;
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // step reports progress and returns false once the user cancels; the function then returns
        // false without committing the target.
        if (!job.step(i))
            return false;
        const PreparedPage page = job.report->page(job.pages[i]);
        // Only the first page's size is kept: the @page rule in the head takes it for printing.
        if (i == 0)
            firstSize = page.size;
        // Placement is rebuilt for each page, so percentages follow that page's own width.
        const Placement at { job.flag(kFixedWidth), page.size.width() };
        QString out = QStringLiteral("<div class=\"pagina\" style=\"height:%1%2\">\n")
                          .arg(px(page.size.height()),
                              at.fixedWidth ? QStringLiteral(";width:") + px(page.size.width()) : QString());
        for (const PageItem& item : page.items) {
            // writesItem drops fills when the fills option is off, and page header and footer
            // items when the omit option is on.
            if (!writesItem(job, item))
                continue;
            switch (item.kind) {
            case PageItem::Kind::Text:
                // TextBoxes::box widens the box on the side away from its alignment, so the
                // browser's own line breaking keeps the preview's lines; the text itself is
                // XML-escaped.
                out += QStringLiteral("<div class=\"t %1\" style=\"%2\">%3</div>\n")
                           .arg(classes.of(item), at.box(boxes.box(item)), xmlEscaped(item.text));
                break;
            case PageItem::Kind::Line:
                out += line(item, at);
                break;
            case PageItem::Kind::Fill:
                // The box is normalized so that a fill stored with negative width or height still
                // gets positive CSS sizes.
                out += QStringLiteral("<div class=\"r\" style=\"%1;background:%2\"></div>\n")
                           .arg(at.box(item.box.normalized()), colour(item.color));
                break;
            }
        }
        body.write(out + QStringLiteral("</div>\n"));
    }

    // Slot 4 adds automatic side margins to .pagina when centring is on, which centres pages that
    // have a fixed width. The screen-only rule adds the grey backdrop and shadows, while in print
    // each page breaks onto its own sheet and the last one adds no blank sheet.
    const QString head = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"generator\" content=\"Quelvar Resumen ventas por canal\">\n<title>%1</title>\n<style>\n"
        "@page{size:%2mm %3mm;margin:0}\nbody{margin:0}\n"
        ".pagina{position:relative;overflow:hidden;background:#fff;break-after:page;page-break-after:always%"
        "4}\n"
        ".pagina:last-child{break-after:auto;page-break-after:auto}\n"
        "@media screen{body{background:#d4d4d4;padding:8px}.pagina{margin-bottom:8px;box-shadow:0 0 4px "
        "#777}}\n"
        ".t,.l,.r{position:absolute;box-sizing:border-box;margin:0}\n"
        ".t{white-space:pre-wrap;line-height:normal}\n.l{height:0}\n%5</style>\n</head>\n<body%6>\n")
                             .arg(xmlEscaped(job.title), number(unitsToMm(firstSize.width())),
                                 number(unitsToMm(firstSize.height())),
                                 job.flag(kCentered) ? QStringLiteral(";margin-left:auto;margin-right:auto")
                                                     : QString(),
                                 classes.css(),
                                 job.flag(kPrintOnOpen) ? QStringLiteral(" onload=\"window.print()\"")
                                                        : QString());
    // The order is head, then the body copied from the temporary file, then the closing tags;
    // commit comes only after every part has been written.
    QIODevice& out = target.device();
    writeAll(target, out, head.toUtf8());
    body.copyTo(out);
    writeAll(target, out, "</body>\n</html>\n");
    target.commit();
    return true;
}

} // namespace quelvar::report
