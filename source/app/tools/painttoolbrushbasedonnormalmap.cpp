/*
 * Turns the stroke's height canvas into slopes and adds them to the map the stroke is drawn over,
 * so each preview is rebuilt from that base and does not pile onto an earlier one.
 */
#include "tools/painttoolbrushbasedonnormalmap.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"

void PaintToolBrushBasedOnNormalMap::emitChange()
{
    if (!clipChangedArea())
        return;
    QPoint offset;
    const AngleImage snippet = createNormalMapSnippetFromBrushCanvas(offset);
    AngleImage preview = mStrokeBaseMap.subImage(mChangedArea);
    AngleImagePainter painter(&preview);
    painter.blit<AngleBlendMode::Add>(offset, snippet, snippet.rect());
    emit temporaryNormalMapChanged(preview, mChangedArea);
}

AngleImage PaintToolBrushBasedOnNormalMap::createNormalMapSnippetFromBrushCanvas(QPoint& offset) const
{
    // A slope at the area's edge depends on heights beyond it. An area starting at (10, 10) gives
    // a source at (8, 8) and an offset of (-2, -2); at the canvas border the margin shrinks.
    const QRect source = mChangedArea.adjusted(-2, -2, 2, 2) & mCanvas.rect();
    offset = source.topLeft() - mChangedArea.topLeft();
    const FloatImage heights = mCanvas.subImage(source);
    AngleImage snippet(source.size(), AngleImage::Pixel());
    NormalMapper::heightMapToAngleImage(heights, snippet, QRect());
    return snippet;
}
