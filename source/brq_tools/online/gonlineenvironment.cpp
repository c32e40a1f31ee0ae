#include "online/gonlineenvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

QString GOnlineEnvironment::defaultBaseUrl()
{
    return QStringLiteral("https://www.lumaretto.app");
}

QString GOnlineEnvironment::defaultSecureUrl()
{
    return QStringLiteral("https://www.lumaretto.app");
}

GOnlineEnvironment::GOnlineEnvironment()
{
    resetToDefaults();
}

void GOnlineEnvironment::resetToDefaults()
{
    baseUrl = defaultBaseUrl();
    secureUrl = defaultSecureUrl();
    languageCode = &GOnlineEnvironment::systemLanguageCode;
    localizedFilename = [this](const QString& path) { return localizedVariant(path, languageCode()); };
    currentDataFormat = [] { return QString(); };
    osVersion = [] { return QSysInfo::productVersion(); };
    applicationVersion = [] { return QCoreApplication::applicationVersion(); };
    resourcesDirectory = &GOnlineEnvironment::installedResourcesDirectory;
}

QString GOnlineEnvironment::systemLanguageCode()
{
    const QStringList tags = QLocale().uiLanguages();
    for (const QString& tag : tags) {
        const QString code = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (!code.isEmpty() && code != QLatin1String("c"))
            return code;
    }
    return QStringLiteral("en");
}

QString GOnlineEnvironment::localizedVariant(const QString& path, const QString& languageCode)
{
    if (languageCode.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (fileName.isEmpty())
        return path;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    const QString localizedName = dot > 0
        ? fileName.left(dot) + QLatin1Char('.') + languageCode + fileName.mid(dot)
        : fileName + QLatin1Char('.') + languageCode;
    const QString candidate = path.left(path.size() - fileName.size()) + localizedName;
    return QFileInfo::exists(candidate) ? candidate : path;
}

QDir GOnlineEnvironment::installedResourcesDirectory()
{
    return QDir(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lumaretto")));
}

GOnlineEnvironment& theOnlineEnvironment()
{
    static GOnlineEnvironment environment;
    return environment;
}
