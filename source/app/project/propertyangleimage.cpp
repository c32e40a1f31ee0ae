#include "project/propertyangleimage.h"

#include "base/error.h"
#include "base/gdebug.h"

namespace {

// Raises a flag for the lifetime of a setter, also when the setter throws.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FlagGuard() { mFlag = false; }

private:
    bool& mFlag;
};

} // namespace

PropertyAngleImage::PropertyAngleImage(GProject* project) : PropertyByteArray(project)
{
    // The first decode, of the empty value.
    mDecodedBytes = value();
    mImage = AngleImage();
    registerObserver(this);
}

PropertyAngleImage::~PropertyAngleImage()
{
    unregister(this);
}

void PropertyAngleImage::refreshCache()
{
    const QByteArray bytes = value();
    // Identity of the buffer, not equality of the contents: a new buffer is decoded once.
    if (bytes.constData() == mDecodedBytes.constData() && bytes.size() == mDecodedBytes.size())
        return;
    mDecodedBytes = bytes;
    if (bytes.isEmpty()) {
        mImage = AngleImage();
        return;
    }
    AngleImage decoded;
    try {
        decoded.fromByteArray(bytes);
    } catch (const Error& e) {
        // A damaged blob: shown as no painting rather than read past its end.
        GDebug("PropertyAngleImage", GDebug::Warning)
            << "painted normal map not readable:" << e.toString() << "bytes:" << int(bytes.size());
    }
    mImage = decoded;
}

AngleImage PropertyAngleImage::image()
{
    refreshCache();
    return mImage;
}

void PropertyAngleImage::setImage(const AngleImage& image, const QString& undoText)
{
    mImage = image;
    try {
        FlagGuard guard(mSettingOwnValue);
        // The image is what the bytes hold, also for the observers that read
        // it while the change is announced: decoding the bytes again would
        // only make a copy that shares nothing with the caller's map.
        const QByteArray bytes = image.toByteArray();
        mDecodedBytes = bytes;
        setValue(bytes, undoText);
        // Unchanged bytes add no step and stay stored: they hold the same image.
        mDecodedBytes = value();
    } catch (...) {
        // The image may not have been stored: the cache follows the bytes.
        mDecodedBytes = QByteArray();
        mImage = AngleImage();
        refreshCache();
        throw;
    }
}

void PropertyAngleImage::setImageWithoutUndoAndAnnounceChange(const AngleImage& image)
{
    mImage = image;
    FlagGuard guard(mSettingOwnValue);
    const QByteArray bytes = image.toByteArray();
    mDecodedBytes = bytes;
    PropertyByteArray::setValueWithoutUndoAndAnnounceChange(bytes);
}

void PropertyAngleImage::observedObjectChanged(const Observable* observable)
{
    Q_UNUSED(observable);
    if (mSettingOwnValue)
        return;
    refreshCache();
}
