#include "window/lumarettoapplication.h"

#include "base/dependencyregistry.h"
#include "base/glogserver.h"
#include "imaging/largebuffers.h"
#include "online/gurlprovider.h"
#include "shell/gapplicationaddons.h"

int main(int argc, char** argv)
{
    // Before any thread starts: large image buffers stay with the process.
    LargeBuffers::keepFreedBuffers();
    GApplicationAddons::basicInitialization();
    theDependencyRegistry()->setConstructorWith1ParameterForRole<GUrlProvider, GUrlProvider, QString>(
        GApplicationAddons::di_UrlProvider);
    theLogServer()->setGlobalLogLevel(0x7fffffff);

    LumarettoApplication application(argc, argv);
    // Without usable OpenGL there is no window to show: end at once rather
    // than wait in an event loop that nothing can reach.
    if (!application.isUsable())
        return 1;

    int exitCode = 0;
    if (applyLumarettoCommandLine(QCoreApplication::arguments(), &exitCode))
        return exitCode;
    return QApplication::exec();
}
