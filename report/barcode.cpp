// Encoding goes through libzint's vector output: its rectangles are the bars in the symbol's own
// units, which are then scaled into the object's box.
#include "barcode.h"

#include "compiled_report.h"
#include "dataset.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <zint.h>

namespace quelvar::report {

namespace {

    const QString kInvalidNote = QStringLiteral("Código no válido");
    // UTF-16 units: at most 480 bytes of UTF-8, which QR Code, Data Matrix and PDF417 all hold.
    constexpr qsizetype kSurelyFits = 160;

    int zintSymbology(Symbology s)
    {
        switch (s) {
        case Symbology::Code128:
            return BARCODE_CODE128;
        case Symbology::Code39:
            return BARCODE_CODE39;
        case Symbology::Ean13:
        case Symbology::Ean8:
            return BARCODE_EANX;
        case Symbology::UpcA:
            return BARCODE_UPCA;
        case Symbology::Interleaved2of5:
            return BARCODE_C25INTER;
        case Symbology::QrCode:
            return BARCODE_QRCODE;
        case Symbology::DataMatrix:
            return BARCODE_DATAMATRIX;
        case Symbology::Pdf417:
            return BARCODE_PDF417;
        }
        return BARCODE_CODE128;
    }

    bool isMatrix(Symbology s)
    {
        return s == Symbology::QrCode || s == Symbology::DataMatrix || s == Symbology::Pdf417;
    }

    // The EAN/UPC check digit of the digits before it: weights 3 and 1 from the right.
    int checkDigit(QStringView digits)
    {
        int sum = 0;
        for (qsizetype i = 0; i < digits.size(); ++i) {
            const int d = digits[digits.size() - 1 - i].unicode() - u'0';
            sum += i % 2 == 0 ? 3 * d : d;
        }
        return (10 - sum % 10) % 10;
    }

    // zint pads a short EAN into an EAN-8 or an add-on and appends check digits itself; for the
    // article numbers only the lengths with and without the check digit are taken, and a given
    // check digit must be right.
    QString articleNumberProblem(const QString& data, qsizetype length)
    {
        for (const QChar c : data) {
            if (c < u'0' || c > u'9')
                return QStringLiteral("solo admite dígitos");
        }
        if (data.size() != length && data.size() != length - 1)
            return QStringLiteral("necesita %1 dígitos, o %2 sin el dígito de control; tiene %3")
                .arg(length)
                .arg(length - 1)
                .arg(data.size());
        if (data.size() == length) {
            const int expected = checkDigit(QStringView(data).first(length - 1));
            if (data.back().unicode() - u'0' != expected)
                return QStringLiteral("el dígito de control es %1 y debería ser %2")
                    .arg(data.back())
                    .arg(expected);
        }
        return {};
    }

    QString ownProblem(Symbology s, const QString& data)
    {
        if (data.isEmpty())
            return QStringLiteral("no hay datos");
        switch (s) {
        case Symbology::Ean13:
            return articleNumberProblem(data, 13);
        case Symbology::Ean8:
            return articleNumberProblem(data, 8);
        case Symbology::UpcA:
            return articleNumberProblem(data, 12);
        default:
            return {};
        }
    }

    struct SymbolDeleter {
        void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
    };
    using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

    // The encoded symbol, or null with `problem` set. Its buffers are only read when zint
    // reported no error.
    Symbol encode(Symbology s, const QString& data, QString& problem)
    {
        problem = ownProblem(s, data);
        if (!problem.isEmpty())
            return {};
        const QByteArray bytes = data.toUtf8();
        if (bytes.size() > kMaxBarcodeBytes) {
            problem = QStringLiteral("los datos son demasiado largos (%1 bytes; como mucho %2)")
                          .arg(bytes.size())
                          .arg(kMaxBarcodeBytes);
            return {};
        }
        Symbol symbol(ZBarcode_Create());
        if (!symbol) {
            problem = QStringLiteral("no hay memoria para codificarlo");
            return {};
        }
        symbol->symbology = zintSymbology(s);
        // Without this zint reads eight digits as an EAN-13 short of leading zeros.
        if ((s == Symbology::Ean8 && data.size() == 8) || (s == Symbology::Ean13 && data.size() == 13))
            symbol->symbology = BARCODE_EANX_CHK;
        symbol->input_mode = UNICODE_MODE;
        symbol->output_options |= BARCODE_QUIET_ZONES;
        // zint would otherwise put Kanji into a QR Code as Shift JIS without saying so, which
        // scanners may read as other characters; beyond Latin-1 the data says it is UTF-8.
        if (isMatrix(s) && std::any_of(data.begin(), data.end(), [](QChar c) { return c.unicode() > 0xFF; }))
            symbol->eci = 26;
        // The human-readable text is drawn as a page text, in the object's font.
        symbol->show_hrt = 0;
        const int result = ZBarcode_Encode(
            symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        if (result >= ZINT_ERROR) {
            // "Error 275: Invalid check digit": the number is zint's, the reason is for the user.
            QString reason = QString::fromUtf8(symbol->errtxt).trimmed();
            const qsizetype colon = reason.indexOf(QStringLiteral(": "));
            if (reason.startsWith(QStringLiteral("Error ")) && colon > 0)
                reason = reason.mid(colon + 2);
            problem = reason.isEmpty() ? QStringLiteral("el codificador lo rechaza") : reason;
            return {};
        }
        return symbol;
    }

    // Window-text and no colour print black, as for every other object on paper.
    QRgb inkColor(const Color& c) { return c.kind == Color::Kind::Rgb ? c.rgb : 0xFF000000; }

    // `r` in the upright frame of the symbol, of size `frame`, placed in `box` after turning it
    // counter-clockwise by `rotation` degrees.
    QRectF turned(const QRectF& r, int rotation, const QRectF& box, const QSizeF& frame)
    {
        switch (rotation) {
        case 90:
            return { box.left() + r.top(), box.top() + frame.width() - r.right(), r.height(), r.width() };
        case 180:
            return { box.left() + frame.width() - r.right(), box.top() + frame.height() - r.bottom(),
                r.width(), r.height() };
        case 270:
            return { box.left() + frame.height() - r.bottom(), box.top() + r.left(), r.height(), r.width() };
        default:
            return r.translated(box.topLeft());
        }
    }

    void addNote(std::vector<PageItem>& items, const ReportObject& o, const QRectF& box)
    {
        PageItem note;
        note.box = box;
        note.text = kInvalidNote;
        note.font = o.font;
        note.font.pixelHeight = qBound(6, o.font.pixelHeight, qMax(6, int(box.height())));
        note.color = 0xFFD00000;
        note.hAlign = HAlign::Center;
        note.vAlign = VAlign::Center;
        note.wordWrap = true;
        note.clipped = true;
        items.push_back(std::move(note));
    }

} // namespace

QString symbologyName(Symbology s)
{
    switch (s) {
    case Symbology::Code128:
        return QStringLiteral("Code 128");
    case Symbology::Code39:
        return QStringLiteral("Code 39");
    case Symbology::Ean13:
        return QStringLiteral("EAN-13");
    case Symbology::Ean8:
        return QStringLiteral("EAN-8");
    case Symbology::UpcA:
        return QStringLiteral("UPC-A");
    case Symbology::Interleaved2of5:
        return QStringLiteral("Intercalado 2 de 5");
    case Symbology::QrCode:
        return QStringLiteral("QR Code");
    case Symbology::DataMatrix:
        return QStringLiteral("Data Matrix");
    case Symbology::Pdf417:
        return QStringLiteral("PDF417");
    }
    return {};
}

QString barcodeProblem(Symbology symbology, const QString& data)
{
    QString problem;
    encode(symbology, data, problem);
    return problem;
}

void addBarcode(std::vector<PageItem>& items, const ReportObject& o, const QRectF& box, const QString& data)
{
    // Bars in a box without area would be lost to every output anyway.
    if (!(box.width() > 0 && box.height() > 0) || !std::isfinite(box.width()) || !std::isfinite(box.height()))
        return;
    const BarcodeSettings& settings = o.barcode;
    QString problem;
    const Symbol symbol = encode(settings.symbology, data, problem);
    if (!symbol || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector
        || symbol->vector->width <= 0 || symbol->vector->height <= 0) {
        addNote(items, o, box);
        return;
    }
    const zint_vector& vector = *symbol->vector;
    const int rotation = settings.rotation == 90 || settings.rotation == 180 || settings.rotation == 270
        ? settings.rotation
        : 0;
    const bool quarter = rotation == 90 || rotation == 270;
    const QSizeF frame = quarter ? box.size().transposed() : box.size();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    const bool withText = settings.showText && rotation == 0 && !text.isEmpty();
    const double textHeight = withText ? qMin(o.font.pixelHeight * 1.25, frame.height() / 3) : 0;
    const QSizeF area(frame.width(), frame.height() - textHeight);

    double sx = area.width() / vector.width;
    double sy = area.height() / vector.height;
    QPointF offset;
    if (isMatrix(settings.symbology)) {
        sx = sy = qMin(sx, sy);
        offset = QPointF((area.width() - vector.width * sx) / 2, (area.height() - vector.height * sy) / 2);
    }
    const QRgb ink = inkColor(settings.color);
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
        // Only foreground modules; other colours belong to symbologies not offered here.
        if (r->colour != -1)
            continue;
        const QRectF bar(offset.x() + r->x * sx, offset.y() + r->y * sy, r->width * sx, r->height * sy);
        PageItem fill;
        fill.kind = PageItem::Kind::Fill;
        fill.box = turned(bar, rotation, box, frame);
        fill.color = ink;
        items.push_back(std::move(fill));
    }
    if (!withText)
        return;
    PageItem caption;
    caption.box = QRectF(box.left(), box.top() + area.height(), box.width(), textHeight);
    caption.text = text;
    caption.font = o.font;
    caption.color = ink;
    caption.hAlign = HAlign::Center;
    caption.vAlign = VAlign::Top;
    caption.wordWrap = false;
    caption.clipped = true;
    items.push_back(std::move(caption));
}

void checkBarcodes(CompiledReport& r)
{
    std::vector<qsizetype> rows(r.sources.size(), -1);
    EvalContext context = evalContext(r, rows.data());
    for (const CompiledBand& b : r.bands) {
        // A data band prints once per row of its data set; any other band prints some row of the
        // data set its texts read, so every row of it is tried.
        const int source = b.source >= 0 ? b.source : b.usedSources.empty() ? -1 : b.usedSources.front();
        for (const CompiledObject& c : b.objects) {
            // Totals exist only while the pages are placed; such a barcode shows its note if need be.
            const bool totals = !b.aggregates.empty() && c.mode == CompiledObject::Mode::Template;
            if (c.object->kind != ObjectKind::Barcode || totals)
                continue;
            for (std::size_t s = 0; s < rows.size(); ++s)
                rows[s] = r.sources[s].dataset->rowCount() > 0 ? 0 : -1;
            const qsizetype count = source >= 0 ? r.sources[std::size_t(source)].dataset->rowCount() : 1;
            QString previous;
            for (qsizetype row = 0; row < qMax<qsizetype>(count, 1); ++row) {
                if (source >= 0)
                    rows[std::size_t(source)] = count > 0 ? row : -1;
                std::optional<double> number;
                const QString data = objectText(r, c, context, number);
                if (row > 0 && data == previous)
                    continue;
                // Encoding a 2-D code takes up to a fifth of a millisecond; every text this short
                // fits in each of them, so only longer ones are tried in advance.
                if (isMatrix(c.object->barcode.symbology) && !data.isEmpty() && data.size() <= kSurelyFits)
                    continue;
                const QString problem = barcodeProblem(c.object->barcode.symbology, data);
                if (!problem.isEmpty()) {
                    r.problems.append(
                        QStringLiteral("%1: «%2» no se puede codificar como %3: %4; se imprime sin barras")
                            .arg(c.object->name, data.left(60), symbologyName(c.object->barcode.symbology),
                                problem));
                    break;
                }
                previous = data;
            }
        }
    }
}

} // namespace quelvar::report
