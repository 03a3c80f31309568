// The program: the data module, then the parameters window, until the window closes.
#include "program.h"

int main(int argc, char** argv)
{
    quelvar::Program program(argc, argv);
    program.window().show();
    return QApplication::exec();
}
