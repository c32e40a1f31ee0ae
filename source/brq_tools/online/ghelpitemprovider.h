#pragma once

#include "online/ghelpitem.h"

#include <QList>
#include <QObject>
#include <QString>

// A source of help items for one category; each delivery replaces the
// category's earlier items.
class GHelpItemProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void updateHelpItems(const QString& category, const QList<GHelpItem>& items);
};
