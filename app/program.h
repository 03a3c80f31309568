// The program's parts, made in the order the program needs them: the platform, its Spanish
// translations, the data module, then the parameters window.
#pragma once

#include "clock.h"
#include "dialogs.h"
#include "tfdm.h"
#include "tfresumen.h"

#include <QApplication>
#include <QTranslator>

namespace quelvar {

class Program {
public:
    Program(int& argc, char** argv);

    TfResumen& window() { return m_window; }

private:
    // Qt's own buttons and dialogs speak Spanish once this is installed.
    struct SpanishTranslations {
        SpanishTranslations();
        QTranslator translator;
    };
    static QStringList commandLine(int argc, char** argv);

    QStringList m_arguments;
    QApplication m_application;
    SpanishTranslations m_translations;
    Tfdm m_fdm;
    QtDialogs m_dialogs;
    SystemClock m_clock;
    TfResumen m_window;
};

} // namespace quelvar
