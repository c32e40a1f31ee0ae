#include "testhelpers.h"

#include "framework/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace testsupport {

QString errorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.toString();
    }
    return QString();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), qint64(data.size()));
}

} // namespace testsupport
