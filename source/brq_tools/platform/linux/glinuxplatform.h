#pragma once

#include "platform/gapplicationmenumodel.h"
#include "platform/gplatform.h"

#include <QPalette>

#include <memory>

// The platform layer for Linux desktops. The look is chosen by a setting,
// the dock and window tabbing do not exist, the application-menu items go
// into the windows' menus, and documents arrive on the command line.
class GLinuxPlatform : public GPlatform
{
public:
    GLinuxPlatform();
    ~GLinuxPlatform() override;

    // Settings key of the look; true (the compatibility look) when unset.
    static const QString compatibilityStyleKey;

    QString name() const override;
    bool uiDesignRequiresCompatibility() const override;
    void disableAutomaticWindowTabbing() override;
    void registerDockClick(std::function<void()> handler) override;
    void setDockMenu(QMenu* menu) override;
    QMenu* dockMenu() const override;
    GApplicationMenuModel& applicationMenu() override;
    bool applicationMenuInWindowMenus() const override;
    bool isMainWindow(const QWidget* widget) const override;
    QColor systemColor(const QString& name, ColorEffect effect) const override;
    QString hostName() const override;
    QStringList fileOpenArguments(const QStringList& arguments) const override;
    QString defaultResourcesDirectory() const override;
    bool quitWhenLastWindowClosed() const override;

    // The palette role that stands in for a named system colour; false when
    // the name is not in the table.
    static bool paletteRoleForColorName(const QString& name, QPalette::ColorRole* role);

private:
    std::unique_ptr<QMenu> mDockMenu;
    GApplicationMenuModel mApplicationMenu;
};
