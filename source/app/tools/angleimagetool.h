#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class GAction;
class GSettings;
class QWidget;

// What the tools sidebar and the normal-map editor ask of every tool, paint
// tool or filter: its checkable action, its settings panel and its view.
class AngleImageTool : public QObject
{
public:
    AngleImageTool(const QIcon& icon, const QString& text, const QString& iconText, const QString& shortcut);
    ~AngleImageTool() override;

    GAction* action() const { return mAction; }

    virtual bool supportsMultiSelection() const = 0;
    virtual QString settingsLabel() const = 0;
    virtual QWidget* settingsWidget() const = 0;
    // 0 no preference, 1 the lit texture view, 2 the normal-map view.
    virtual int preferredDisplayMode() const;
    virtual void writeSettings(GSettings& settings);
    virtual void readSettings(GSettings& settings);

private:
    GAction* mAction;
};
