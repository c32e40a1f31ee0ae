#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// Places the editor's sprites in rows no wider than the editor (a sprite
// wider than the editor gets a row of its own), centres the block in the
// editor and leaves a tenth of its extent as margin around it.
struct SpriteLayout
{
    QList<QPointF> positions;
    QRectF sceneRect;

    static SpriteLayout arrange(const QList<QSizeF>& sizes, const QSize& editorSize);
};
