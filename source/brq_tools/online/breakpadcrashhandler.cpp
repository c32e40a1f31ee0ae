#include "online/breakpadcrashhandler.h"

#include <QCoreApplication>
#include <QDir>

void BreakpadCrashHandler::install()
{
}

QString BreakpadCrashHandler::crashLogPath()
{
    return QDir::tempPath() + QLatin1Char('/') + QCoreApplication::applicationName().toLower()
        + QStringLiteral("-crashlogs");
}
