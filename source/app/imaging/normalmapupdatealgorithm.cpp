#include "imaging/normalmapupdatealgorithm.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"

#include <cstring>

namespace {

void copyArea(const AngleImage& from, AngleImage& to, const QRect& area)
{
    const QRect r = area & from.rect() & to.rect();
    if (r.isEmpty())
        return;
    const AngleImage::Pixel* src = from.constData();
    AngleImage::Pixel* dst = to.data();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(dst + qsizetype(y) * to.width() + r.left(), src + qsizetype(y) * from.width() + r.left(),
                    sizeof(AngleImage::Pixel) * size_t(r.width()));
    }
}

void copyArea(const QImage& from, QImage& to, const QRect& area)
{
    const QRect r = area & from.rect() & to.rect();
    if (r.isEmpty() || from.depth() != 32 || to.depth() != 32)
        return;
    uchar* bits = to.bits();
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(bits + y * to.bytesPerLine() + 4 * r.left(), from.constScanLine(y) + 4 * r.left(),
                    4 * size_t(r.width()));
}

bool isDetached(const AngleImage& image)
{
    return image.isDetached();
}

bool isDetached(const QImage& image)
{
    return image.isDetached();
}

// Makes current writable without copying it whole when the spare can stand in:
// the spare is brought up to date inside its stale rectangle (or not at all
// when the caller overwrites everything) and takes current's place.
template <class Image>
void makeWritable(Image& current, Image& spare, QRect& stale, bool keepContent)
{
    if (isDetached(current))
        return;
    if (spare.size() == current.size() && isDetached(spare)) {
        if (keepContent)
            copyArea(current, spare, stale);
        std::swap(current, spare);
    } else {
        // The first write copies current; the old content stays as the spare.
        spare = current;
    }
    stale = QRect();
}

} // namespace

NormalMapUpdateAlgorithm::NormalMapUpdateAlgorithm() = default;

NormalMapUpdateAlgorithm::~NormalMapUpdateAlgorithm() = default;

std::pair<AngleImage, QImage> NormalMapUpdateAlgorithm::run(NormalMapUpdateParams parameters)
{
    QRect dirty;
    if (parameters.isFullUpdate()) {
        mComposed = parameters.base;
        mSpareComposedStale = mComposed.rect();
        dirty = mComposed.rect();
        const QSize size = mComposed.size();
        if (mImage.size() != size || mImage.format() != QImage::Format_RGB32) {
            if (mSpareImage.size() == size && mSpareImage.format() == QImage::Format_RGB32 && mSpareImage.isDetached())
                std::swap(mImage, mSpareImage);
            else
                mImage = QImage(size, QImage::Format_RGB32);
        }
        // Every pixel is converted again: no content to carry over.
        makeWritable(mImage, mSpareImage, mSpareImageStale, false);
    }
    QRect written;
    if (!parameters.overlays.isEmpty())
        makeWritable(mComposed, mSpareComposed, mSpareComposedStale, true);
    AngleImagePainter painter(&mComposed);
    painter.setMask(parameters.selection);
    const QRect whole = mComposed.rect();
    // A job that fails half-way (out of memory) has written an unknown part:
    // the spares then count as stale everywhere, so no later job brings back
    // old slopes or colours.
    try {
        for (qsizetype i = 0; i < parameters.overlays.size() && i < parameters.rectangles.size(); ++i) {
            const AngleImage& overlay = parameters.overlays.at(i);
            const QRect& r = parameters.rectangles.at(i);
            QRect area;
            if (r.width() == mComposed.width() && r.height() == mComposed.height()) {
                painter.copy(overlay);
                area = whole;
            } else if (overlay.size() == mComposed.size()) {
                painter.overlay<AngleBlendMode::Set>(overlay, r);
                area = r & whole;
            } else {
                painter.blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
                area = QRect(r.topLeft(), overlay.size()) & whole;
            }
            written = written.united(area);
            // What was written is converted too, also where it reaches past r.
            dirty = dirty.united(r).united(area);
        }
    } catch (...) {
        mSpareComposedStale = whole;
        throw;
    }
    mSpareComposedStale = mSpareComposedStale.united(written);
    const QRect converted = dirty.isNull() ? whole : dirty & whole;
    if (!converted.isEmpty()) {
        makeWritable(mImage, mSpareImage, mSpareImageStale, true);
        try {
            NormalMapper::angleImageToNormalMap(mComposed, mImage, converted, parameters.invertYAxis,
                                                parameters.zAxis8Bit);
        } catch (...) {
            mSpareImageStale = mImage.rect();
            throw;
        }
        mSpareImageStale = mSpareImageStale.united(converted);
    }
    return {mComposed, mImage};
}

NormalMapUpdateParams NormalMapUpdateAlgorithm::mergeParameters(const NormalMapUpdateParams& older,
                                                                const NormalMapUpdateParams& newer)
{
    if (newer.isFullUpdate() || newer.overlays.isEmpty() || newer.rectangles.isEmpty())
        return newer.isFullUpdate() ? newer : older;
    NormalMapUpdateParams merged = older;
    const QRect cover = newer.rectangles.first();
    for (qsizetype i = std::min(merged.overlays.size(), merged.rectangles.size()) - 1; i >= 0; --i) {
        if (cover.contains(merged.rectangles.at(i))) {
            merged.overlays.removeAt(i);
            merged.rectangles.removeAt(i);
        }
    }
    merged.overlays.append(newer.overlays.first());
    merged.rectangles.append(cover);
    return merged;
}
