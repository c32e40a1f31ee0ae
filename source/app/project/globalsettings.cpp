#include "project/globalsettings.h"

namespace {

const QString kLastSpriteImportPath = QStringLiteral("lastSpriteImportPath");
const QString kLastExportName = QStringLiteral("lastExportName");
const QString kImagePath = QStringLiteral("imagePath/");
const QString kGridColor1 = QStringLiteral("gridColor1");
const QString kGridColor2 = QStringLiteral("gridColor2");

} // namespace

QString GlobalSettings::lastSpriteImportPath() const
{
    return value(kLastSpriteImportPath).toString();
}

void GlobalSettings::setLastSpriteImportPath(const QString& path)
{
    // Set after every add: an unchanged folder leaves the file unwritten.
    if (value(kLastSpriteImportPath).toString() != path || !contains(kLastSpriteImportPath))
        setValue(kLastSpriteImportPath, path);
}

QString GlobalSettings::lastExportName() const
{
    return value(kLastExportName, QString()).toString();
}

void GlobalSettings::setLastExportName(const QString& name)
{
    setValue(kLastExportName, name);
}

QString GlobalSettings::imagePath(const QString& name) const
{
    return value(kImagePath + name, QString()).toString();
}

void GlobalSettings::setImagePath(const QString& name, const QString& path)
{
    setValue(kImagePath + name, path);
}

unsigned GlobalSettings::gridColor1() const
{
    return value(kGridColor1, 0xff606060u).toUInt();
}

void GlobalSettings::setGridColor1(unsigned argb)
{
    setValue(kGridColor1, argb);
}

unsigned GlobalSettings::gridColor2() const
{
    return value(kGridColor2, 0xff404040u).toUInt();
}

void GlobalSettings::setGridColor2(unsigned argb)
{
    setValue(kGridColor2, argb);
}
