#include "imaging/normalmapupdatealgorithm.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"
#include "imaging/parallelrows.h"

#include <algorithm>
#include <cstring>

namespace {

// Earlier results kept per buffer: the body's stored map and the last result
// are held elsewhere while a job runs, so two spares are enough to find one
// that nobody else holds.
constexpr qsizetype kMaxSpares = 2;

// A stale area of more rectangles is kept as its bounding rectangle: copying
// more than needed is still right, and a long stroke of dabs then does not
// make every later union slower. A ring of tiles along a sprite's edge at
// 8192² has about 500.
constexpr int kMaxStaleRects = 1024;

// Calls piece(rect) for the parts of the region's rectangles inside each band
// of rows, with the bands shared out as ParallelRows does; begin(first, end)
// runs once per band before its pieces and returns the piece callback.
template <class Begin>
void forEachBandOfRegion(const QRegion& region, Begin&& begin)
{
    if (region.isEmpty())
        return;
    const QList<QRect> rects(region.begin(), region.end());
    const QRect bounds = region.boundingRect();
    qint64 area = 0;
    for (const QRect& r : rects)
        area += qint64(r.width()) * r.height();
    ParallelRows::forEachBand(bounds.top(), bounds.bottom() + 1, std::max<qint64>(1, area / bounds.height()),
                              [&](int first, int end) {
                                  auto piece = begin(first, end);
                                  for (const QRect& r : rects) {
                                      const int top = std::max(r.top(), first);
                                      const int bottom = std::min(r.bottom() + 1, end);
                                      if (top < bottom)
                                          piece(QRect(r.left(), top, r.width(), bottom - top));
                                  }
                              });
}

template <class Pixel>
void copyRegion(const Pixel* from, qsizetype fromStride, Pixel* to, qsizetype toStride, const QRegion& region)
{
    forEachBandOfRegion(region, [=](int, int) {
        return [=](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(to + y * toStride + r.left(), from + y * fromStride + r.left(),
                            sizeof(Pixel) * size_t(r.width()));
        };
    });
}

void copyArea(const AngleImage& from, AngleImage& to, const QRegion& area)
{
    const QRegion r = area & (from.rect() & to.rect());
    if (r.isEmpty())
        return;
    copyRegion(from.constData(), from.width(), to.data(), to.width(), r);
}

void copyArea(const QImage& from, QImage& to, const QRegion& area)
{
    const QRegion r = area & (from.rect() & to.rect());
    if (r.isEmpty() || from.depth() != 32 || to.depth() != 32)
        return;
    const auto* source = reinterpret_cast<const quint32*>(from.constBits());
    auto* target = reinterpret_cast<quint32*>(to.bits());
    copyRegion(source, from.bytesPerLine() / 4, target, to.bytesPerLine() / 4, r);
}

// The colours of the slopes inside the region.
void convertRegion(const AngleImage& slopes, QImage& image, const QRegion& region, bool invertYAxis, bool zAxis8Bit)
{
    if (region.isEmpty())
        return;
    if (region.rectCount() == 1)
        NormalMapper::angleImageToNormalMap(slopes, image, region.boundingRect(), invertYAxis, zAxis8Bit);
    else
        NormalMapper::angleImageToNormalMap(slopes, image, region, invertYAxis, zAxis8Bit);
}

bool isDetached(const AngleImage& image)
{
    return image.isDetached();
}

bool isDetached(const QImage& image)
{
    return image.isDetached();
}

bool fits(const AngleImage& spare, const AngleImage& current)
{
    return spare.size() == current.size();
}

bool fits(const QImage& spare, const QImage& current)
{
    return spare.size() == current.size() && spare.format() == current.format();
}

// A copy of its own, for when no spare is free.
AngleImage ownCopy(const AngleImage& image)
{
    AngleImage copy = image;
    copy.data();
    return copy;
}

QImage ownCopy(const QImage& image)
{
    return image.copy();
}

// A buffer of the same kind whose content the caller overwrites.
AngleImage blankLike(const AngleImage& image)
{
    return AngleImage(image.size(), AngleImage::Pixel());
}

QImage blankLike(const QImage& image)
{
    return QImage(image.size(), image.format());
}

template <class Buffers>
void markWritten(Buffers& buffers, const QRegion& area)
{
    for (auto& spare : buffers.spares) {
        spare.stale += area;
        if (spare.stale.rectCount() > kMaxStaleRects)
            spare.stale = spare.stale.boundingRect();
    }
}

// Every spare may differ anywhere: after a new base, or a job that failed
// half-way and wrote an unknown part.
template <class Buffers>
void markAllStale(Buffers& buffers)
{
    markWritten(buffers, buffers.current.rect());
}

// Makes the current buffer writable without copying it whole where a spare
// can stand in: the spare is brought up to date inside its stale area
// and takes current's place, and the old current becomes the newest spare.
// Without keepContent the caller overwrites the whole buffer: nothing is copied;
// with it, the caller may name an area it overwrites, which is not copied either.
template <class Buffers>
void makeWritable(Buffers& buffers, bool keepContent, const QRegion& overwritten = QRegion())
{
    if (isDetached(buffers.current))
        return;
    using Spare = typename decltype(buffers.spares)::value_type;
    for (qsizetype i = 0; i < buffers.spares.size(); ++i) {
        Spare& spare = buffers.spares[i];
        if (!isDetached(spare.image) || !fits(spare.image, buffers.current))
            continue;
        if (keepContent)
            copyArea(buffers.current, spare.image, spare.stale - overwritten);
        std::swap(buffers.current, spare.image);
        spare.stale = keepContent ? QRegion() : QRegion(buffers.current.rect());
        buffers.spares.append(buffers.spares.takeAt(i));
        return;
    }
    // Every spare is still held: one whole copy, after which the pool is large
    // enough for the pattern of holders.
    Spare old{buffers.current, QRegion()};
    buffers.current = keepContent ? ownCopy(old.image) : blankLike(old.image);
    if (!keepContent)
        old.stale = old.image.rect();
    buffers.spares.append(old);
    while (buffers.spares.size() > kMaxSpares)
        buffers.spares.removeFirst();
}

} // namespace

NormalMapUpdateAlgorithm::NormalMapUpdateAlgorithm() = default;

NormalMapUpdateAlgorithm::~NormalMapUpdateAlgorithm() = default;

std::pair<AngleImage, QImage> NormalMapUpdateAlgorithm::run(NormalMapUpdateParams parameters)
{
    AngleImage& composed = mComposed.current;
    QImage& image = mImage.current;
    // The whole overlay the image shows, converted with these options, and
    // where it differs from its base; forgotten unless this job ends with
    // another such overlay or a full update alone.
    const TileChanges shown = mConverted && !parameters.isFullUpdate() && parameters.invertYAxis == mInvertYAxis
                                      && parameters.zAxis8Bit == mZAxis8Bit && image.size() == composed.size()
                                  ? mShownChanges
                                  : TileChanges();
    mShownChanges = TileChanges();
    QRegion dirty;
    bool anyArea = false;
    bool convertAll = false;
    if (parameters.isFullUpdate()) {
        // The map the image already shows (the usual case after a commit of
        // this processor's own result): nothing to compose or convert.
        const bool alreadyShown = mConverted && parameters.base.constData() == composed.constData()
                                  && parameters.base.size() == composed.size() && image.size() == composed.size()
                                  && parameters.invertYAxis == mInvertYAxis && parameters.zAxis8Bit == mZAxis8Bit;
        if (!alreadyShown) {
            composed = parameters.base;
            markAllStale(mComposed);
            convertAll = true;
            const QSize size = composed.size();
            if (image.size() != size || image.format() != QImage::Format_RGB32) {
                mImage.spares.clear();
                image = QImage();
                image = QImage(size, QImage::Format_RGB32);
            }
        }
    }
    QRegion written;
    // The changes of the last overlay when it replaced the whole map.
    TileChanges lastWhole;
    bool overlaid = false;
    AngleImagePainter painter(&composed);
    painter.setMask(parameters.selection);
    const QRect whole = composed.rect();
    try {
        for (qsizetype i = 0; i < parameters.overlays.size() && i < parameters.rectangles.size(); ++i) {
            const AngleImage& overlay = parameters.overlays.at(i);
            const QRect& r = parameters.rectangles.at(i);
            overlaid = true;
            QRect area;
            const bool replacesAll = r.width() == composed.width() && r.height() == composed.height();
            if (replacesAll && parameters.selection.isEmpty() && overlay.size() == composed.size()) {
                // The overlay's pixels become the map's (a filter's whole
                // preview): shared, so nothing is copied or brought up to date.
                painter.copy(overlay);
                markAllStale(mComposed);
                written = whole;
                anyArea = true;
                lastWhole = i < parameters.changes.size() ? parameters.changes.at(i) : TileChanges();
                if (lastWhole.base().size() != composed.size())
                    lastWhole = TileChanges();
                // Both this overlay and the one shown equal their common base
                // outside their changes, so the image is right there already.
                // Whatever the job laid over before is replaced too.
                if (shown.sameBase(lastWhole))
                    dirty = shown.region() + lastWhole.region();
                else
                    dirty = whole;
                continue;
            }
            lastWhole = TileChanges();
            makeWritable(mComposed, true);
            if (replacesAll) {
                painter.copy(overlay);
                area = whole;
            } else if (overlay.size() == composed.size()) {
                painter.overlay<AngleBlendMode::Set>(overlay, r);
                area = r & whole;
            } else {
                painter.blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
                area = QRect(r.topLeft(), overlay.size()) & whole;
            }
            written += area;
            // What was written is converted too, also where it reaches past r.
            const QRect changed = r.united(area);
            if (!changed.isNull()) {
                dirty += changed;
                anyArea = true;
            }
        }
    } catch (...) {
        markAllStale(mComposed);
        mConverted = false;
        throw;
    }
    markWritten(mComposed, written);
    // An overlay job without a rectangle converts the whole map.
    if (!parameters.isFullUpdate() && !anyArea)
        convertAll = true;
    const QRegion converted = convertAll ? QRegion(whole) : dirty & whole;
    const bool convertsWhole = converted == QRegion(whole);
    if (!converted.isEmpty()) {
        try {
            makeWritable(mImage, !convertsWhole, converted);
            convertRegion(composed, image, converted, parameters.invertYAxis, parameters.zAxis8Bit);
        } catch (...) {
            markAllStale(mImage);
            mConverted = false;
            throw;
        }
        markWritten(mImage, converted);
        if (convertsWhole)
            mConverted = true;
        else if (parameters.invertYAxis != mInvertYAxis || parameters.zAxis8Bit != mZAxis8Bit)
            mConverted = false; // colours of two option sets mixed
        mInvertYAxis = parameters.invertYAxis;
        mZAxis8Bit = parameters.zAxis8Bit;
    }
    if (mConverted && parameters.invertYAxis == mInvertYAxis && parameters.zAxis8Bit == mZAxis8Bit) {
        // A full update alone leaves the image showing its base converted
        // whole: a whole overlay made from that base then converts only its
        // own changes.
        if (parameters.isFullUpdate() && !overlaid)
            mShownChanges = TileChanges(parameters.base);
        else
            mShownChanges = lastWhole;
    }
    return {composed, image};
}

NormalMapUpdateParams NormalMapUpdateAlgorithm::mergeParameters(const NormalMapUpdateParams& older,
                                                                const NormalMapUpdateParams& newer)
{
    if (newer.isFullUpdate() || newer.overlays.isEmpty() || newer.rectangles.isEmpty())
        return newer.isFullUpdate() ? newer : older;
    NormalMapUpdateParams merged = older;
    // Every overlay has its changes, unknown where none were given.
    merged.changes.resize(merged.overlays.size());
    const QRect cover = newer.rectangles.first();
    for (qsizetype i = std::min(merged.overlays.size(), merged.rectangles.size()) - 1; i >= 0; --i) {
        if (cover.contains(merged.rectangles.at(i))) {
            merged.overlays.removeAt(i);
            merged.rectangles.removeAt(i);
            merged.changes.removeAt(i);
        }
    }
    merged.overlays.append(newer.overlays.first());
    merged.rectangles.append(cover);
    merged.changes.append(newer.changes.isEmpty() ? TileChanges() : newer.changes.first());
    return merged;
}
