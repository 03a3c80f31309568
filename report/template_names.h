// The words of the template format shared by its reader and its writer.
#pragma once

#include "model.h"

#include <QStringView>
#include <array>
#include <optional>

namespace quelvar::report::names {

// The format number this code reads and writes. read() takes it when the root has no format
// attribute, and reports a root whose format is higher, though it still reads that template.
inline constexpr int kFormat = 1;

// Pairs an enum value with its spelling in template XML. Within each table below every value and
// every text appears once, so wordOf and valueOf undo each other.
template <class E> struct Word {
    E value;
    QStringView text;
};

// Order plays no part in lookup. Both directions scan the table from the start.
inline constexpr std::array kBandKinds {
    Word<BandKind> { BandKind::ReportTitle, u"report-title" },
    Word<BandKind> { BandKind::PageHeader, u"page-header" },
    Word<BandKind> { BandKind::GroupHeader, u"group-header" },
    Word<BandKind> { BandKind::MasterData, u"master-data" },
    Word<BandKind> { BandKind::GroupFooter, u"group-footer" },
    Word<BandKind> { BandKind::ReportSummary, u"report-summary" },
    Word<BandKind> { BandKind::PageFooter, u"page-footer" },
};

inline constexpr std::array kHAligns {
    Word<HAlign> { HAlign::Left, u"left" },
    Word<HAlign> { HAlign::Center, u"center" },
    Word<HAlign> { HAlign::Right, u"right" },
    Word<HAlign> { HAlign::Justify, u"justify" },
};

inline constexpr std::array kVAligns {
    Word<VAlign> { VAlign::Top, u"top" },
    Word<VAlign> { VAlign::Center, u"center" },
    Word<VAlign> { VAlign::Bottom, u"bottom" },
};

inline constexpr std::array kLineStyles {
    Word<LineStyle> { LineStyle::Solid, u"solid" },
    Word<LineStyle> { LineStyle::Dash, u"dash" },
    Word<LineStyle> { LineStyle::Dot, u"dot" },
    Word<LineStyle> { LineStyle::DashDot, u"dash-dot" },
};

inline constexpr std::array kOrientations {
    Word<Orientation> { Orientation::Portrait, u"portrait" },
    Word<Orientation> { Orientation::Landscape, u"landscape" },
};

inline constexpr std::array kReportKinds {
    Word<ReportKind> { ReportKind::Graphic, u"graphic" },
    Word<ReportKind> { ReportKind::DotMatrix, u"dot-matrix" },
};

inline constexpr std::array kCharsets {
    Word<CharacterSet> { CharacterSet::Default, u"default" },
    Word<CharacterSet> { CharacterSet::Ansi, u"ansi" },
    Word<CharacterSet> { CharacterSet::Symbol, u"symbol" },
    Word<CharacterSet> { CharacterSet::Oem, u"oem" },
};

inline constexpr std::array kFormatKinds {
    Word<DisplayFormat::Kind> { DisplayFormat::Kind::None, u"none" },
    Word<DisplayFormat::Kind> { DisplayFormat::Kind::Numeric, u"numeric" },
    Word<DisplayFormat::Kind> { DisplayFormat::Kind::DateTime, u"date-time" },
};

inline constexpr std::array kSymbologies {
    Word<Symbology> { Symbology::Code128, u"code128" },
    Word<Symbology> { Symbology::Code39, u"code39" },
    Word<Symbology> { Symbology::Ean13, u"ean13" },
    Word<Symbology> { Symbology::Ean8, u"ean8" },
    Word<Symbology> { Symbology::UpcA, u"upc-a" },
    Word<Symbology> { Symbology::Interleaved2of5, u"interleaved-2-of-5" },
    Word<Symbology> { Symbology::QrCode, u"qr-code" },
    Word<Symbology> { Symbology::DataMatrix, u"data-matrix" },
    Word<Symbology> { Symbology::Pdf417, u"pdf417" },
};

inline constexpr std::array kCrossFunctions {
    Word<CrossFunction> { CrossFunction::Sum, u"sum" },
    Word<CrossFunction> { CrossFunction::Count, u"count" },
    Word<CrossFunction> { CrossFunction::Average, u"average" },
    Word<CrossFunction> { CrossFunction::Minimum, u"minimum" },
    Word<CrossFunction> { CrossFunction::Maximum, u"maximum" },
};

// Linear scan by value. A value missing from the table gives an empty view, not an error.
template <class E, std::size_t N> QStringView wordOf(const std::array<Word<E>, N>& words, E value)
{
    for (const auto& w : words) {
        if (w.value == value)
            return w.text;
    }
    return {};
}

// Exact, case-sensitive match, so "Left" or " left" gives nullopt. Attrs::word then reports the
// value as not valid and leaves the field as it was.
template <class E, std::size_t N>
std::optional<E> valueOf(const std::array<Word<E>, N>& words, QStringView text)
{
    for (const auto& w : words) {
        if (w.text == text)
            return w.value;
    }
    return std::nullopt;
}

// The two colour spellings besides "#rrggbb". Attrs::color checks them before trying the hex form.
inline constexpr QStringView kNone = u"none";
inline constexpr QStringView kWindowText = u"window-text";

} // namespace quelvar::report::names
