#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

class QLabel;
class QLayout;
class QWidget;

// Small static services shared by the tool-kit's widgets: tool tips, the
// small-size attribute, event suppression, fonts, size policies, help labels,
// layout containers, shortcuts, tab order, the dark-mode test and pictures
// for the screen's pixel ratio.
class WidgetHelper
{
public:
    WidgetHelper() = delete;

    static void cloneToolTipsFromLabelsIntoBuddies(QWidget* root);
    static void showToolTipsImmediately(QWidget* root);
    static void disableToolTips(QWidget* root);
    static void setMacSmallSizeAttributeOnWidgetTree(QWidget* root);
    static void ignoreWheelEvents(QWidget* w);
    static void ignoreShortcutEvents(QWidget* w);
    static void setExpanding(QWidget* w, bool horizontal, bool vertical);
    static void setScaledFont(QWidget* w, double factor);
    // Shortcut help: "key|description" entries separated by line breaks.
    static QLabel* createHelpLabel(const QString& text, QWidget* parent);
    static QWidget* createHBoxLayout(QWidget* parent, QWidget* first, QWidget* second = nullptr,
                                     QWidget* third = nullptr, int spacing = 0, int margin = 0);
    static QWidget* createVBoxLayout(QWidget* parent, QWidget* first, QWidget* second = nullptr,
                                     QWidget* third = nullptr, int spacing = 0, int margin = 0);
    static QWidget* addStretchLeft(QWidget* parent, QWidget* w, int margin = 0);
    static QWidget* addStretchRight(QWidget* parent, QWidget* w, int margin = 0);
    static void createShortcut(QWidget* w, QKeySequence key, const char* slot, bool alsoAmbiguous = false);
    static QWidget* previousFocusableWidget(QWidget* w);
    static void recursivelyUpdateTabOrder(const QList<QWidget*>& widgets);
    // Decided from the application palette: dark when the window text is
    // lighter than the window.
    static bool isDarkMode();
    // The picture for the given device pixel ratio ("@2x" twin unless the
    // ratio is 1), scaled to width x height logical pixels (-1, -1: its own).
    static QPixmap deviceSpecificPixmap(const QString& fileName, double ratio, int width = -1, int height = -1);
    static void equalizeFirstColumnWidth(const QList<QLayout*>& layouts);
};

// Shows the watched widget's tool tip as soon as the mouse enters it.
class ToolTipOnEnter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Keeps tool tips from showing on the watched widget.
class ToolTipIgnore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Swallows wheel and/or shortcut-override events of its widget so that they
// travel on to the parent or the window's shortcuts.
class EventEater : public QObject
{
    Q_OBJECT
public:
    EventEater(QObject* parent, bool eatWheel, bool eatShortcutOverride);
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
private:
    bool mEatWheel;
    bool mEatShortcutOverride;
};

bool isInputWidget(const QWidget* w);

// The non-null elements of list that cast to T, in order.
template <typename T, typename L>
QList<T> dynamic_list_cast(const L& list)
{
    QList<T> result;
    for (const auto& item : list) {
        if (T cast = dynamic_cast<T>(item))
            result.append(cast);
    }
    return result;
}
