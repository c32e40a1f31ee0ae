#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class GApplicationMenuModel;
class QMenu;
class QWidget;

// Everything the tool-kit asks of the desktop it runs on and that Qt does not
// answer alike everywhere: the look, the dock, the application menu, system
// colours, the host name, how files reach the program and where its
// resources lie. One implementation per system; thePlatform() is this one's.
class GPlatform
{
public:
    enum ColorEffect { EffectNone = 0, EffectPressed = 1, EffectDisabled = 2 };

    virtual ~GPlatform();

    virtual QString name() const = 0;

    // True for the compatibility look (BrqMacStyle), false for the current one.
    virtual bool uiDesignRequiresCompatibility() const = 0;
    virtual void disableAutomaticWindowTabbing() = 0;
    // The handler runs when the user clicks the program's dock icon.
    virtual void registerDockClick(std::function<void()> handler) = 0;

    // Takes ownership of the menu and deletes the previous one.
    virtual void setDockMenu(QMenu* menu) = 0;
    virtual QMenu* dockMenu() const = 0;

    virtual GApplicationMenuModel& applicationMenu() = 0;
    // True where there is no application menu: its actions (About,
    // Preferences) must then be offered in the windows' own menus.
    virtual bool applicationMenuInWindowMenus() const = 0;

    // Whether the widget's window is the one the system treats as the main
    // window; false while it has no platform window.
    virtual bool isMainWindow(const QWidget* widget) const = 0;
    // A named system colour; invalid for a name the platform does not know.
    virtual QColor systemColor(const QString& name, ColorEffect effect) const = 0;
    virtual QString hostName() const = 0;

    // The documents named on the command line, as absolute paths in order;
    // the program opens them as it would documents handed over by the system.
    virtual QStringList fileOpenArguments(const QStringList& arguments) const = 0;
    virtual QString defaultResourcesDirectory() const = 0;
    // Whether the program ends when its last document window closes.
    virtual bool quitWhenLastWindowClosed() const = 0;
};

// The platform layer of the running system, made on first use.
GPlatform* thePlatform();
