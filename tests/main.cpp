// Test entry: a QApplication exists for every test, as the program has one; widgets draw offscreen
// unless a platform is asked for explicitly.
#include <QApplication>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The Firebird library ends its threads and unloads its engine only while the process exits, when
// the leak checker may already be stopping every thread to look at them; ending it first keeps the
// two apart. Test programs that never load the library skip this.
void shutDownFirebird()
{
    using Shutdown = int (*)(unsigned int timeoutMs, int reason);
    if (auto shutdown = reinterpret_cast<Shutdown>(dlsym(RTLD_DEFAULT, "fb_shutdown")))
        shutdown(10000, -3); // fb_shutrsn_app_stopped
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    shutDownFirebird();
    return result;
}
