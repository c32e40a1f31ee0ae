#pragma once

#include "widgets/topbordervisibility.h"

#include <QColor>
#include <QHash>
#include <QPair>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QApplication;

// The tool-kit's style sheets: colours derived from the palette and scheme,
// named sheets as getters, and a registry of widgets whose sheet holds literal
// colours so that it is rebuilt when the scheme switches between light and dark.
class GWidgetStyles
{
public:
    using StyleGetter = std::function<QString()>;

    GWidgetStyles() = delete;

    // Once per process: installs globalGetter's sheet on app and re-styles on
    // every palette change (app's paletteChanged() signal when it has one).
    static void init(QApplication* app, const StyleGetter& globalGetter);
    static void updateColors();
    static void set(QWidget* widget, const StyleGetter& getter, bool force = false);
    static void clear(QWidget* widget);
    static void updateWidgetStyles();

    static QString GlobalStyle();
    static QString TextEdit_FieldStyle();
    static QString SideBarBox_Style();
    static QString MainWindow_SplitterStyle();
    static QString StatusBarStyle();
    static QString ScrollArea_NoBorders();
    static QString ScrollArea_WithBorders();
    static QString FeedbackPage_Style();
    static QString LineEdit_ErrorStyle();
    static QString Title_Button();
    static QString Title_Button_WithHover();
    static QString EmptyStyle();
    static QString ToolBarStyle();
    // kind: 0 information, 1 warning, 2 error.
    static QString HelpBoxStyle(int kind);
    static QStringList HelpBoxColors();
    static QString HelpBoxLinkColor();
    static QPalette customDarkPalette();

    static bool isRegistered(const QWidget* widget);
    static int registeredCount() { return int(mStyledWidgets.size()); }
    static bool darkMode() { return mDarkMode; }

    static QString Window_ButtonColor;
    static QString Window_TitleHoverColor;
    static QString Window_LowContrastColor;
    static QString Window_MediumContrastColor;
    static QString Window_HighContrastColor;

private:
    static bool mDarkMode;
    static QColor mWindowColor;
    static StyleGetter mGlobalStyleGetter;
    static QHash<const QWidget*, QPair<QPointer<QWidget>, StyleGetter>> mStyledWidgets;
    static bool mInitialized;
};
