// libFuzzer target for the RTF reader of rich-text objects: any source gives a document, and the
// document lays out in an object's box, whatever braces, control words and numbers it holds.
#include "rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <cstdint>

using namespace quelvar::report;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives as long as the process
    // Fontconfig fills its caches on first use; done here, that takes no input's time and is not
    // taken for a leak of an input.
    QTextDocument warm;
    warm.setHtml(QStringLiteral("x <b>\u20AC</b> \u0431"));
    warm.documentLayout()->documentSize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Templates store text; the reader sees it decoded. Any other start would go to the HTML reader.
    QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!isRtf(source))
        source.prepend(QStringLiteral("{\\rtf"));
    const auto document = richTextDocument(source);
    document->setTextWidth(200);
    document->documentLayout()->documentSize();
    return 0;
}
