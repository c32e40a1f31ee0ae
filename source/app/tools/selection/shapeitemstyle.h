#pragma once

#include <QAbstractGraphicsShapeItem>
#include <QBrush>
#include <QColor>
#include <QPen>

namespace SelectionShapeStyle {

// A light veil with a hairline edge, readable on any sprite at any zoom.
inline void apply(QAbstractGraphicsShapeItem& item)
{
    item.setBrush(QBrush(QColor(255, 255, 255, 64)));
    item.setPen(QPen(QBrush(Qt::white), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

} // namespace SelectionShapeStyle
