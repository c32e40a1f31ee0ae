#include "testmain.h"

#include <QTemporaryDir>

#include <cstdlib>

namespace testsupport {

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        static QTemporaryDir runtimeDir;
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
}

QString fixturePath(const QString& name)
{
    QString dir = qEnvironmentVariable("LUMARETTO_FIXTURES");
    if (dir.isEmpty())
        dir = QStringLiteral(LUMARETTO_FIXTURES_DIR);
    return QDir(dir).filePath(name);
}

} // namespace testsupport
