// The program: the data module, then the parameters window, until the window closes.
#include "program.h"

int main(int argc, char** argv)
{
    quelvar::Program program(argc, argv);
    program.window().show();
    // Asked for explicitly, since the first activation runs the calling program's start and a
    // desktop without a window manager activates nothing by itself.
    program.window().activateWindow();
    return QApplication::exec();
}
