#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QAction;

// The items that the program puts into the platform's application menu (the
// menu named after the application), in menu order. About goes first with a
// separator after it, Preferences right after that separator, any other item
// where the previous one of ours ended. The system's own items follow ours.
class GApplicationMenuModel
{
public:
    struct Item
    {
        QString title;
        QPointer<QAction> action; // null for a separator
        QString keyEquivalent;
        bool isSeparator() const { return action.isNull() && title.isEmpty(); }
    };

    // Items are never removed; adding the same action twice gives two entries.
    void addMenuItem(QAction* action);
    QList<Item> items() const { return mItems; }
    void clear();

    // Triggers the action behind the item, as a click on the native entry does.
    void triggerItem(int index) const;

private:
    QList<Item> mItems;
    int mInsertPosition = 0;
    bool mAboutInserted = false;
};
