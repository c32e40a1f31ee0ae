/*
 * Puts the selected slopes, or the whole map, on the clipboard. activate() cuts texture, map and
 * selection to the selection's box, createMask() takes transparent sprite pixels out of the mask,
 * and applyMask() lays the slopes over a flat map under it. The box's corner goes along as the
 * position, so that a paste can start at the same spot.
 */
#include "tools/clipboard/painttoolcopy.h"

#include "imaging/angleimagepainter.h"
#include "tools/clipboard/normalmapclipboarddata.h"
#include "tools/selection/selectiontoolresources.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

PaintToolCopy::PaintToolCopy()
    : PaintTool(SelectionToolResources::icon(QStringLiteral(":/painttoolicons/copy.svg")),
                QCoreApplication::translate("PaintToolCopy", "Copy"),
                QCoreApplication::translate("PaintToolCopy", "Copy normal map"), QStringLiteral("Ctrl+C"))
{
    mUsageTimer.start();
}

FloatImage PaintToolCopy::createMask(const QImage& texture, const FloatImage& selection)
{
    FloatImage mask = selection.isEmpty() ? FloatImage(texture.size(), 1.0f) : selection;
    const QImage argb = texture.convertToFormat(QImage::Format_ARGB32);
    // The two sizes may differ; mask pixels beyond the texture keep their weight.
    const int w = std::min(mask.width(), argb.width());
    const int h = std::min(mask.height(), argb.height());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0 && mask.pixel(x, y) > 0.0f)
                mask.setPixel(x, y, 0.0f);
        }
    }
    return mask;
}

AngleImage PaintToolCopy::applyMask(const AngleImage& normalMap, const FloatImage& mask)
{
    AngleImage result(normalMap.size(), AngleImage::Pixel());
    AngleImagePainter painter(&result);
    painter.setMask(mask);
    painter.copy(normalMap);
    return result;
}

void PaintToolCopy::activate(const QImage& texture, const AngleImage& normalMap, const FloatImage& selection)
{
    PaintTool::activate(texture, normalMap, selection);

    // An all-zero mask selects nothing; it is taken as no selection.
    const QRect box = selection.isEmpty() ? QRect() : selection.nonEmptyArea();
    FloatImage mask;
    AngleImage normals;
    QPoint position(0, 0);
    if (box.isEmpty()) {
        mask = createMask(texture, FloatImage());
        normals = applyMask(normalMap, mask);
    } else {
        // From here on all is in box coordinates: with a box at (10, 20), pixel (0, 0) of the cut
        // stands for (10, 20) on the map, and position keeps that offset.
        position = box.topLeft();
        const FloatImage cutSelection = selection.subImage(box);
        mask = createMask(texture.copy(box), cutSelection);
        AngleImage boxed(box.size(), AngleImage::Pixel());
        AngleImagePainter painter(&boxed);
        painter.setMask(cutSelection);
        painter.blit<AngleBlendMode::Set>(QPoint(0, 0), normalMap, box);
        normals = applyMask(boxed, mask);
        emit selectionChanged(FloatImage(), QCoreApplication::translate("PaintToolCopy", "Clear selection"), false);
    }

    QGuiApplication::clipboard()->setMimeData(NormalMapClipboardData(normals, mask, position).mimeData(),
                                              QClipboard::Clipboard);

    // Measured from the previous activation: a copy made 400 ms after another one is not counted
    // as a use, and the time starts anew.
    if (mUsageTimer.elapsed() > 1000)
        setToolUsed();
    mUsageTimer.restart();

    emit deactivateTool();
}
