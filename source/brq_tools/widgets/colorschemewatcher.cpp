#include "widgets/colorschemewatcher.h"

#include "widgets/widgethelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

ColorSchemeWatcher* ColorSchemeWatcher::instance()
{
    static QPointer<ColorSchemeWatcher> watcher;
    QCoreApplication* app = QCoreApplication::instance();
    if (!watcher && app)
        watcher = new ColorSchemeWatcher(app);
    return watcher.data();
}

ColorSchemeWatcher::ColorSchemeWatcher(QObject* app)
    : QObject(app)
    , mDark(WidgetHelper::isDarkMode())
{
    app->installEventFilter(this);
}

bool ColorSchemeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application sees the events of every object; the
    // palette change of interest is the one sent to the application itself.
    if (watched == parent()) {
        if (event->type() == QEvent::ApplicationPaletteChange)
            recheck(true);
        else if (event->type() == QEvent::ThemeChange)
            recheck(false);
    }
    return QObject::eventFilter(watched, event);
}

void ColorSchemeWatcher::recheck(bool paletteEvent)
{
    if (paletteEvent)
        emit paletteChanged();
    const bool dark = WidgetHelper::isDarkMode();
    if (dark != mDark) {
        mDark = dark;
        emit colorSchemeChanged();
    }
}
