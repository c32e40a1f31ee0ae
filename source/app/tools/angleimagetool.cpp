#include "tools/angleimagetool.h"

#include "base/gsettings.h"
#include "widgets/gaction.h"

#include <QKeySequence>

AngleImageTool::AngleImageTool(const QIcon& icon, const QString& text, const QString& iconText,
                               const QString& shortcut)
    : mAction(new GAction(icon, text, this, nullptr))
{
    mAction->setCheckable(true);
    if (!iconText.isEmpty())
        mAction->setIconText(iconText);
    if (!shortcut.isEmpty()) {
        mAction->setAutoRepeat(false);
        mAction->setShortcut(QKeySequence(shortcut));
    }
}

AngleImageTool::~AngleImageTool()
{
    delete mAction;
}

int AngleImageTool::preferredDisplayMode() const
{
    return 0;
}

void AngleImageTool::writeSettings(GSettings& settings)
{
    Q_UNUSED(settings);
}

void AngleImageTool::readSettings(GSettings& settings)
{
    Q_UNUSED(settings);
}
