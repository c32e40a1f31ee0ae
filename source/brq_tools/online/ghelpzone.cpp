#include "online/ghelpzone.h"

#include "online/ghelpbox.h"
#include "online/ghelpitemprovider.h"
#include "online/iprojectignorelist.h"
#include "widgets/gglobalignorelist.h"

#include <QLayout>
#include <QVBoxLayout>

GHelpZone::GHelpZone(QWidget* parent, IProjectIgnoreList* projectIgnoreList)
    : QWidget(parent)
    , mProjectIgnoreList(projectIgnoreList)
    , mLayout(new QVBoxLayout(this))
{
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
}

GHelpZone::~GHelpZone()
{
    qDeleteAll(mProviders);
}

void GHelpZone::addHelpItemProvider(GHelpItemProvider* provider)
{
    connect(provider, &GHelpItemProvider::updateHelpItems, this, &GHelpZone::onHelpItemsUpdated);
    mProviders.append(provider);
}

void GHelpZone::onHelpItemsUpdated(const QString& category, const QList<GHelpItem>& items)
{
    mItems.insert(category, items);
    updateHelpZone();
}

bool GHelpZone::addItem(const GHelpItem& item)
{
    if (GGlobalIgnoreList::instance()->isWarningIgnored(item.id()))
        return false;
    if (mProjectIgnoreList && mProjectIgnoreList->isWarningIgnored(item.id()))
        return false;
    auto* box = new GHelpBox(item, mProjectIgnoreList, this);
    mLayout->addWidget(box);
    mBoxes.append(box);
    connect(box, &GHelpBox::solutionTriggered, this, &GHelpZone::helpItemSolutionTriggered);
    connect(box, &GHelpBox::dismissed, this, &GHelpZone::helpItemDismissed);
    connect(box, &GHelpBox::urlClicked, this, &GHelpZone::helpItemUrlClicked);
    return true;
}

void GHelpZone::clear()
{
    // Later: a box may be running one of its own queued slots.
    for (GHelpBox* box : std::as_const(mBoxes)) {
        box->hide();
        box->deleteLater();
    }
    mBoxes.clear();
}

void GHelpZone::startBulkUpdate()
{
    setUpdatesEnabled(false);
}

void GHelpZone::endBulkUpdate()
{
    setUpdatesEnabled(true);
}

void GHelpZone::updateHelpZone()
{
    startBulkUpdate();
    clear();
    QHash<QString, int> shown;
    // QMap keeps the categories in ascending, case-sensitive order.
    for (auto it = mItems.cbegin(); it != mItems.cend(); ++it) {
        for (const GHelpItem& item : it.value()) {
            if (addItem(item))
                shown.insert(item.id(), int(item.type()));
        }
    }
    endBulkUpdate();
    emitVisibilityChanges(shown);
    if (QWidget* parent = parentWidget()) {
        if (QLayout* layout = parent->layout())
            layout->invalidate();
    }
}

void GHelpZone::emitVisibilityChanges(const QHash<QString, int>& shown)
{
    for (auto it = mShown.cbegin(); it != mShown.cend(); ++it) {
        if (!shown.contains(it.key()))
            emit helpItemHidden(it.key());
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (!mShown.contains(it.key()))
            emit helpItemShown(it.key(), it.value());
    }
    mShown = shown;
}
