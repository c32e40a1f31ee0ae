#include "platform/gapplicationmenumodel.h"

#include <QAction>

void GApplicationMenuModel::addMenuItem(QAction* action)
{
    if (!action)
        return;
    Item item;
    item.title = action->text().remove(QLatin1Char('&'));
    item.action = action;

    qsizetype index = mInsertPosition;
    if (action->menuRole() == QAction::AboutRole) {
        mAboutInserted = true;
        mItems.insert(0, Item());
        ++mInsertPosition;
        index = 0;
    } else if (action->menuRole() == QAction::PreferencesRole) {
        index = mAboutInserted ? 2 : 0;
        item.keyEquivalent = QStringLiteral(",");
    }
    mItems.insert(qBound<qsizetype>(0, index, mItems.size()), item);
    ++mInsertPosition;
}

void GApplicationMenuModel::clear()
{
    mItems.clear();
    mInsertPosition = 0;
    mAboutInserted = false;
}

void GApplicationMenuModel::triggerItem(int index) const
{
    if (index < 0 || index >= mItems.size())
        return;
    if (QAction* action = mItems.at(index).action)
        action->activate(QAction::Trigger);
}
