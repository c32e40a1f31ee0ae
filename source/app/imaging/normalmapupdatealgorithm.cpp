#include "imaging/normalmapupdatealgorithm.h"

#include "imaging/angleimagepainter.h"
#include "imaging/normalmapper.h"

NormalMapUpdateAlgorithm::NormalMapUpdateAlgorithm() = default;

NormalMapUpdateAlgorithm::~NormalMapUpdateAlgorithm() = default;

std::pair<AngleImage, QImage> NormalMapUpdateAlgorithm::run(NormalMapUpdateParams parameters)
{
    QRect dirty;
    if (parameters.isFullUpdate()) {
        mComposed = parameters.base;
        dirty = mComposed.rect();
        const QSize size = mComposed.size();
        // Every pixel is converted again, so any unshared buffer of the right
        // size will do; this spares copying or newly touching 4096² pixels.
        if (mSpareImage.size() == size && mSpareImage.isDetached()) {
            std::swap(mImage, mSpareImage);
        } else if (mImage.isNull() || mImage.size() != size || !mImage.isDetached()) {
            mSpareImage = mImage;
            mImage = QImage(size, QImage::Format_RGB32);
        }
    }
    AngleImagePainter painter(&mComposed);
    painter.setMask(parameters.selection);
    for (qsizetype i = 0; i < parameters.overlays.size() && i < parameters.rectangles.size(); ++i) {
        const AngleImage& overlay = parameters.overlays.at(i);
        const QRect& r = parameters.rectangles.at(i);
        if (r.width() == mComposed.width() && r.height() == mComposed.height()) {
            painter.copy(overlay);
            // The copy changes the whole map even when r lies elsewhere.
            dirty = dirty.united(mComposed.rect());
        } else if (overlay.size() == mComposed.size())
            painter.overlay<AngleBlendMode::Set>(overlay, r);
        else
            painter.blit<AngleBlendMode::Set>(r.topLeft(), overlay, QRect());
        dirty = dirty.united(r);
    }
    NormalMapper::angleImageToNormalMap(mComposed, mImage, dirty, parameters.invertYAxis, parameters.zAxis8Bit);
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
