#include "imaging/normalmapupdatealgorithm.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"
#include "imaging/parallelrows.h"

#include <cstring>

namespace {

// Earlier results kept per buffer: the body's stored map and the last result
// are held elsewhere while a job runs, so two spares are enough to find one
// that nobody else holds.
constexpr qsizetype kMaxSpares = 2;

template <class Pixel>
void copyRows(const Pixel* from, qsizetype fromStride, Pixel* to, qsizetype toStride, const QRect& r)
{
    ParallelRows::forEachBand(r.top(), r.bottom() + 1, r.width(), [=](int first, int end) {
        for (int y = first; y < end; ++y)
            std::memcpy(to + y * toStride + r.left(), from + y * fromStride + r.left(), sizeof(Pixel) * size_t(r.width()));
    });
}

void copyArea(const AngleImage& from, AngleImage& to, const QRect& area)
{
    const QRect r = area & from.rect() & to.rect();
    if (r.isEmpty())
        return;
    copyRows(from.constData(), from.width(), to.data(), to.width(), r);
}

void copyArea(const QImage& from, QImage& to, const QRect& area)
{
    const QRect r = area & from.rect() & to.rect();
    if (r.isEmpty() || from.depth() != 32 || to.depth() != 32)
        return;
    const auto* source = reinterpret_cast<const quint32*>(from.constBits());
    auto* target = reinterpret_cast<quint32*>(to.bits());
    copyRows(source, from.bytesPerLine() / 4, target, to.bytesPerLine() / 4, r);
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
void markWritten(Buffers& buffers, const QRect& area)
{
    for (auto& spare : buffers.spares)
        spare.stale = spare.stale.united(area);
}

// Every spare may differ anywhere: after a new base, or a job that failed
// half-way and wrote an unknown part.
template <class Buffers>
void markAllStale(Buffers& buffers)
{
    markWritten(buffers, buffers.current.rect());
}

// Makes the current buffer writable without copying it whole where a spare
// can stand in: the spare is brought up to date inside its stale rectangle
// and takes current's place, and the old current becomes the newest spare.
// Without keepContent the caller overwrites the whole buffer: nothing is copied.
template <class Buffers>
void makeWritable(Buffers& buffers, bool keepContent)
{
    if (isDetached(buffers.current))
        return;
    using Spare = typename decltype(buffers.spares)::value_type;
    for (qsizetype i = 0; i < buffers.spares.size(); ++i) {
        Spare& spare = buffers.spares[i];
        if (!isDetached(spare.image) || !fits(spare.image, buffers.current))
            continue;
        if (keepContent)
            copyArea(buffers.current, spare.image, spare.stale);
        std::swap(buffers.current, spare.image);
        spare.stale = keepContent ? QRect() : buffers.current.rect();
        buffers.spares.append(buffers.spares.takeAt(i));
        return;
    }
    // Every spare is still held: one whole copy, after which the pool is large
    // enough for the pattern of holders.
    Spare old{buffers.current, QRect()};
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
    QRect dirty;
    bool convertAll = false;
    if (parameters.isFullUpdate()) {
        // The map the image already shows (the usual case after a commit of
        // this processor's own result): nothing to compose or convert.
        const bool shown = mConverted && parameters.base.constData() == composed.constData()
                           && parameters.base.size() == composed.size() && image.size() == composed.size()
                           && parameters.invertYAxis == mInvertYAxis && parameters.zAxis8Bit == mZAxis8Bit;
        if (!shown) {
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
    QRect written;
    AngleImagePainter painter(&composed);
    painter.setMask(parameters.selection);
    const QRect whole = composed.rect();
    try {
        for (qsizetype i = 0; i < parameters.overlays.size() && i < parameters.rectangles.size(); ++i) {
            const AngleImage& overlay = parameters.overlays.at(i);
            const QRect& r = parameters.rectangles.at(i);
            QRect area;
            const bool replacesAll = r.width() == composed.width() && r.height() == composed.height();
            if (replacesAll && parameters.selection.isEmpty() && overlay.size() == composed.size()) {
                // The overlay's pixels become the map's (a filter's whole
                // preview): shared, so nothing is copied or brought up to date.
                painter.copy(overlay);
                markAllStale(mComposed);
                written = whole;
                dirty = whole;
                continue;
            }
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
            written = written.united(area);
            // What was written is converted too, also where it reaches past r.
            dirty = dirty.united(r).united(area);
        }
    } catch (...) {
        markAllStale(mComposed);
        mConverted = false;
        throw;
    }
    markWritten(mComposed, written);
    // An overlay job without a rectangle converts the whole map.
    if (!parameters.isFullUpdate() && dirty.isNull())
        convertAll = true;
    const QRect converted = convertAll ? whole : dirty & whole;
    if (!converted.isEmpty()) {
        try {
            makeWritable(mImage, converted != whole);
            NormalMapper::angleImageToNormalMap(composed, image, converted, parameters.invertYAxis,
                                                parameters.zAxis8Bit);
        } catch (...) {
            markAllStale(mImage);
            mConverted = false;
            throw;
        }
        markWritten(mImage, converted);
        if (converted == whole)
            mConverted = true;
        else if (parameters.invertYAxis != mInvertYAxis || parameters.zAxis8Bit != mZAxis8Bit)
            mConverted = false; // colours of two option sets mixed
        mInvertYAxis = parameters.invertYAxis;
        mZAxis8Bit = parameters.zAxis8Bit;
    }
    return {composed, image};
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
