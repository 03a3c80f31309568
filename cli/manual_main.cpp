// Writes the manual page of ventas-canal, made from the text of its --help, to the file named.
#include "options.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("uso: ventas-canal-manual ARCHIVO\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(quelvar::batch::manualPage().toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "ventas-canal-manual: %s\n", file.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
