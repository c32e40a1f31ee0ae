#include "project/propertyangleimage.h"

#include "base/error.h"
#include "base/gdebug.h"
#include "imaging/parallelrows.h"
#include "properties/undo/genericundocommandbase.h"
#include "properties/undo/gundostack.h"

#include <cstring>
#include <mutex>

namespace {

// The smallest rectangle inside within where two images of one size differ
// in any byte; null where they do not.
QRect differingArea(const AngleImage& a, const AngleImage& b, const QRect& within)
{
    const QRect area = within & a.rect();
    if (area.isEmpty())
        return QRect();
    const int w = a.width();
    std::mutex mutex;
    int top = area.bottom() + 1, bottom = -1, left = area.right() + 1, right = -1;
    ParallelRows::forEachBand(area.top(), area.bottom() + 1, area.width(), [&](int first, int end) {
        int bandTop = end, bandBottom = -1, bandLeft = area.right() + 1, bandRight = -1;
        for (int y = first; y < end; ++y) {
            const AnglePixel* pa = a.constData() + qsizetype(y) * w;
            const AnglePixel* pb = b.constData() + qsizetype(y) * w;
            if (std::memcmp(pa + area.left(), pb + area.left(), sizeof(AnglePixel) * size_t(area.width())) == 0)
                continue;
            bandTop = std::min(bandTop, y);
            bandBottom = y;
            int x = area.left();
            while (x < bandLeft && pa[x] == pb[x])
                ++x;
            bandLeft = std::min(bandLeft, x);
            x = area.right();
            while (x > bandRight && pa[x] == pb[x])
                --x;
            bandRight = std::max(bandRight, x);
        }
        if (bandBottom < 0)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        top = std::min(top, bandTop);
        bottom = std::max(bottom, bandBottom);
        left = std::min(left, bandLeft);
        right = std::max(right, bandRight);
    });
    if (bottom < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// One change of a painted map. A change of a small part keeps that part of
// the old and the new map; any other keeps both values whole, shared with
// whoever else holds them.
class PaintedMapCommand : public GenericUndoCommandBase
{
public:
    PaintedMapCommand(PropertyAngleImage* target, const QString& text, PropertyAngleImage::Snapshot oldValue,
                      PropertyAngleImage::Snapshot newValue)
        : GenericUndoCommandBase(text, nullptr, -1, true),
          mTarget(target),
          mOld(std::move(oldValue)),
          mNew(std::move(newValue))
    {
    }

    PaintedMapCommand(PropertyAngleImage* target, const QString& text, const QRect& area, AngleImage oldPart,
                      AngleImage newPart, AngleImage newImage)
        : GenericUndoCommandBase(text, nullptr, -1, true),
          mTarget(target),
          mArea(area),
          mOldPart(std::move(oldPart)),
          mNewPart(std::move(newPart)),
          mFirstImage(std::move(newImage))
    {
    }

    void redo() override
    {
        if (mArea.isNull()) {
            mTarget->restore(mNew);
        } else if (!mFirstImage.isEmpty()) {
            // The first redo stores the caller's map itself, not a copy.
            mTarget->assignImage(mFirstImage);
            mFirstImage = AngleImage();
        } else {
            mTarget->writePatch(mArea, mNewPart);
        }
    }

    void undo() override
    {
        if (mArea.isNull())
            mTarget->restore(mOld);
        else
            mTarget->writePatch(mArea, mOldPart);
    }

private:
    PropertyAngleImage* mTarget;
    PropertyAngleImage::Snapshot mOld;
    PropertyAngleImage::Snapshot mNew;
    QRect mArea;
    AngleImage mOldPart;
    AngleImage mNewPart;
    AngleImage mFirstImage;
};

PropertyAngleImage::PropertyAngleImage(GProject* project) : PropertyByteArray(project) {}

PropertyAngleImage::~PropertyAngleImage() = default;

AngleImage PropertyAngleImage::image()
{
    if (imageIsValue() || (mDecoded && mDecodedAssignments == assignments()))
        return mImage;
    mImageIsValue = false;
    mDecoded = true;
    mDecodedAssignments = assignments();
    mImage = AngleImage();
    const QByteArray bytes = PropertyByteArray::value();
    if (bytes.isEmpty())
        return mImage;
    try {
        mImage.fromByteArray(bytes);
    } catch (const Error& e) {
        // A damaged blob: shown as no painting rather than read past its end.
        GDebug("PropertyAngleImage", GDebug::Warning)
            << "painted normal map not readable:" << e.toString() << "bytes:" << int(bytes.size());
    }
    return mImage;
}

QByteArray PropertyAngleImage::value() const
{
    return imageIsValue() ? mImage.toByteArray() : PropertyByteArray::value();
}

PropertyAngleImage::Snapshot PropertyAngleImage::snapshot() const
{
    if (imageIsValue())
        return Snapshot{true, mImage, QByteArray()};
    return Snapshot{false, AngleImage(), PropertyByteArray::value()};
}

void PropertyAngleImage::assignImage(const AngleImage& image)
{
    mImage = image;
    mImageIsValue = true;
    mImageAssignments = assignments();
    mDecoded = false;
    // The bytes would only hold a stale copy of a map.
    replaceStoredBytes(QByteArray());
    announceChange();
}

void PropertyAngleImage::restore(const Snapshot& snapshot)
{
    if (snapshot.isImage) {
        assignImage(snapshot.image);
        return;
    }
    mImage = AngleImage();
    mDecoded = false;
    // Observers that read the image while this is announced decode the bytes.
    PropertyByteArray::setValueWithoutUndoAndAnnounceChange(snapshot.bytes);
}

void PropertyAngleImage::writePatch(const QRect& area, const AngleImage& patch)
{
    AngleImage target = image();
    if (!target.rect().contains(area) || patch.size() != area.size()) {
        GDebug("PropertyAngleImage", GDebug::Warning) << "undo step does not fit the painted normal map";
        return;
    }
    // Dropping this property's reference first lets the map be written in
    // place when nobody else holds it; otherwise data() copies it.
    mImage = AngleImage();
    AnglePixel* pixels = nullptr;
    try {
        pixels = target.data();
    } catch (...) {
        mImage = target;
        throw;
    }
    for (int y = 0; y < area.height(); ++y) {
        std::memcpy(pixels + qsizetype(area.top() + y) * target.width() + area.left(),
                    patch.constData() + qsizetype(y) * area.width(), sizeof(AnglePixel) * size_t(area.width()));
    }
    assignImage(target);
}

void PropertyAngleImage::setImage(const AngleImage& image, const QString& undoText, const QRect& mayDiffer)
{
    GUndoStack* stack = undoStack();
    const AngleImage current = this->image();
    const bool sameSize = !current.isEmpty() && current.size() == image.size();
    if (sameSize) {
        if (current.constData() == image.constData())
            return;
        const QRect area = differingArea(current, image, mayDiffer.isNull() ? image.rect() : mayDiffer);
        if (area.isEmpty())
            return;
        // A part up to half the map is cheaper to keep than the whole old map.
        if (2 * qint64(area.width()) * area.height() <= qint64(image.width()) * image.height()) {
            stack->push(new PaintedMapCommand(this, undoText, area, current.subImage(area), image.subImage(area),
                                              image));
            return;
        }
    } else if (imageIsValue() && mImage.size() == image.size() && mImage == image) {
        return;
    }
    stack->push(new PaintedMapCommand(this, undoText, snapshot(), Snapshot{true, image, QByteArray()}));
}

void PropertyAngleImage::setImageWithoutUndoAndAnnounceChange(const AngleImage& image)
{
    assignImage(image);
}
