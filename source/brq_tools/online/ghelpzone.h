#pragma once

#include "online/ghelpitem.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class GHelpBox;
class GHelpItemProvider;
class IProjectIgnoreList;
class QVBoxLayout;

// A column of help boxes fed by help-item providers, grouped by category in
// ascending order. Items the user ignores are left out; the zone reports
// which items became visible or hidden at each rebuild.
class GHelpZone : public QWidget
{
    Q_OBJECT
public:
    GHelpZone(QWidget* parent, IProjectIgnoreList* projectIgnoreList);
    ~GHelpZone() override;

    // The zone keeps and later deletes the provider.
    void addHelpItemProvider(GHelpItemProvider* provider);
    // False when the item is ignored globally or in the project.
    bool addItem(const GHelpItem& item);
    void clear();
    bool isEmpty() const { return mBoxes.isEmpty(); }
    QList<GHelpBox*> boxes() const { return mBoxes; }

    void startBulkUpdate();
    void endBulkUpdate();
    void updateHelpZone();
    void emitVisibilityChanges(const QHash<QString, int>& shown);

public slots:
    void onHelpItemsUpdated(const QString& category, const QList<GHelpItem>& items);

signals:
    void helpItemShown(const QString& id, int type);
    void helpItemHidden(const QString& id);
    void helpItemSolutionTriggered(const QString& id, int index);
    void helpItemDismissed(const QString& id, const QString& how);
    void helpItemUrlClicked(const QString& id, const QString& url);

private:
    IProjectIgnoreList* mProjectIgnoreList = nullptr;
    QVBoxLayout* mLayout = nullptr;
    QList<GHelpBox*> mBoxes;
    QList<GHelpItemProvider*> mProviders;
    QMap<QString, QList<GHelpItem>> mItems;
    QHash<QString, int> mShown;
};
