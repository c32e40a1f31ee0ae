#pragma once

#include <QStyledItemDelegate>

// The item delegate of the tool-kit's views: rows never draw a focus frame.
class GStyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GStyledItemDelegate(QObject* parent = nullptr);
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
