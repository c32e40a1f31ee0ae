/*
 * Turns a pattern picture into slopes in two stages: scaleTileRotateImage scales the pattern,
 * tiles it over an oversized square, rotates that and cuts out the middle, and
 * createStructureNormalmap reads the resulting picture as heights. A QImage step that fails to
 * allocate throws OutOfMemoryError, so a null image coming back stands for an empty size or a null
 * pattern instead.
 */
#include "tools/structure/painttoolstructurefunctions.h"

#include "base/error.h"
#include "imaging/emboss.h"
#include "imaging/floatimage.h"
#include "imaging/normalmapper.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace {

// QImage reports a failed allocation as a null image; a worker must see it as
// running out of memory, not as a flat result.
QImage checked(QImage image, const QSize& expected)
{
    // An empty expected size makes a null image the correct answer, so only a null image where
    // pixels were due counts as a failure.
    if (image.isNull() && !expected.isEmpty())
        throw OutOfMemoryError();
    return image;
}

} // namespace

namespace PaintToolStructureFunctions {

QImage scaleTileableImage(const QImage& image, float factor, const QSize& minimumSize)
{
    if (factor == 1.0f || image.isNull())
        return image;
    const int w = image.width();
    const int h = image.height();
    // Rounds to the nearest pixel: 10 pixels at 0.25 become int(3.0) = 3, while at 0.01 int(0.6) =
    // 0 is lifted to 1.
    const QSize n(std::max(1, int(factor * float(w) + 0.5f)), std::max(1, int(factor * float(h) + 0.5f)));
    if (n.width() >= minimumSize.width() && n.height() >= minimumSize.height())
        return checked(image.scaled(n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), n);

    // Scaling a 3 x 3 block of copies filters each border pixel with the pixels
    // beyond it, which are the opposite border's.
    QImage canvas = checked(QImage(3 * w, 3 * h, QImage::Format_ARGB32), QSize(3 * w, 3 * h));
    canvas.fill(QColor(Qt::darkGray));
    {
        QPainter painter(&canvas);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                painter.drawImage(i * w, j * h, image);
    }
    const QSize n3 = 3 * n;
    const QImage scaled = checked(canvas.scaled(n3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), n3);
    return checked(scaled.copy(QRect(QPoint(n.width(), n.height()), n)), n);
}

QImage createTiledTexture(const QImage& tile, const QSize& size)
{
    QImage texture = checked(QImage(size, QImage::Format_ARGB32), size);
    if (texture.isNull())
        return texture;
    texture.fill(QColor(Qt::darkGray));
    const int tw = tile.width();
    const int th = tile.height();
    if (tw <= 0 || th <= 0)
        return texture;
    // Start of the centred copy, modulo the tile: for size 10 and tile 4 it is (5 + 2) % 4 = 3,
    // and the loops begin one tile earlier, giving copies at -1, 3 and 7.
    const int x0 = (size.width() / 2 + tw / 2) % tw;
    const int y0 = (size.height() / 2 + th / 2) % th;
    QPainter painter(&texture);
    for (int y = y0 - th; y < size.height(); y += th)
        for (int x = x0 - tw; x < size.width(); x += tw)
            painter.drawImage(x, y, tile);
    return texture;
}

QImage scaleTileRotateImage(const PaintToolStructureParams& params)
{
    const QSize size = params.size;
    if (size.isEmpty())
        return QImage();
    // The square must span the output's diagonal, at most 1.415 times the longer side: 100 x 100
    // needs 142 pixels and gets 150.
    const int side = int(double(std::max(size.width(), size.height())) * 1.5);
    const QSize square(side, side);
    const QImage tile = scaleTileableImage(params.pattern, float(params.scale), square);
    const QImage texture = createTiledTexture(tile, square);
    QTransform rotation;
    rotation.rotate(params.rotation);
    // The rotated image grows to its bounding box and has empty corners; the centred cut stays
    // clear of them.
    const QImage rotated = checked(texture.transformed(rotation, Qt::SmoothTransformation), square);
    const QRect centre(QPoint((rotated.width() - size.width()) / 2, (rotated.height() - size.height()) / 2), size);
    return checked(rotated.copy(centre), size);
}

AngleImage createStructureNormalmap(const PaintToolStructureParams& params, const QImage& texture)
{
    FloatImage heights(texture.size(), 0.0f);
    Emboss::emboss(texture, params.intensity, heights, QRect());
    AngleImage slopes(texture.size(), AngleImage::Pixel());
    NormalMapper::heightMapToAngleImage(heights, slopes, QRect());
    return slopes;
}

} // namespace PaintToolStructureFunctions
