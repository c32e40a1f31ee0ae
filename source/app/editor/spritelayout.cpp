#include "editor/spritelayout.h"

#include <algorithm>
#include <cmath>

SpriteLayout SpriteLayout::arrange(const QList<QSizeF>& sizes, const QSize& editorSize)
{
    SpriteLayout layout;
    int x = 0;
    double rowTop = 0;
    // Starting at 0, not below: a first sprite wider than the editor stays
    // at y 0, and no selection leaves an empty, never a negative, rectangle.
    QPointF extents(0, 0);
    for (const QSizeF& size : sizes) {
        const double w = size.width();
        const double h = size.height();
        QPointF pos;
        if (x > 0 && x + w > editorSize.width()) {
            rowTop = extents.y();
            pos = QPointF(0, rowTop);
            x = int(w);
        } else {
            pos = QPointF(x, rowTop);
            x = int(x + w);
        }
        layout.positions.append(pos);
        extents = QPointF(std::max(extents.x(), pos.x() + w), std::max(extents.y(), pos.y() + h));
    }
    const QPointF offset(std::floor((std::max(extents.x(), double(editorSize.width())) - extents.x()) / 2 + 0.5) + 0.5,
                         std::floor((std::max(extents.y(), double(editorSize.height())) - extents.y()) / 2 + 0.5) + 0.5);
    for (QPointF& pos : layout.positions)
        pos += offset;
    layout.sceneRect = QRectF(offset - 0.1 * extents, QSizeF(1.2 * extents.x(), 1.2 * extents.y()));
    return layout;
}
