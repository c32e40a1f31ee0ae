#include "project/sprite.h"

#include "base/error.h"
#include "base/gdebug.h"
#include "imageio/gqimageenhancements.h"
#include "imageio/imageallocationlimit.h"
#include "imageio/imageloader.h"
#include "imageio/imageloaderplugin.h"
#include "project/pictures.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The MD5 of the file's bytes; a large file is read in chunks so it is never
// held whole. Empty when reading fails part way.
QString checksumOf(QFile& file)
{
    constexpr qint64 kWholeReadLimit = 4 * 1024 * 1024;
    if (!file.seek(0))
        return QString();
    const qint64 size = file.size();
    if (size >= 0 && size <= kWholeReadLimit) {
        // One read for a sprite-sized file: far cheaper than the chunked path.
        const QByteArray bytes = file.read(size + 1);
        if (bytes.size() != size || !file.atEnd())
            return QString();
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file) || !file.atEnd())
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// The whole content of an open regular file, read in one call. False when
// reading fails or the file is shorter than its size said, or too large to hold.
bool readWhole(QFile& file, QByteArray& bytes)
{
    try {
        const qint64 size = file.size();
        if (size < 0 || quint64(size) > quint64(std::numeric_limits<qsizetype>::max()))
            return false;
        bytes.resize(qsizetype(size));
        return size == 0 || file.read(bytes.data(), size) == size;
    } catch (const std::bad_alloc&) {
        GDebug("Sprite", GDebug::Warning) << "sprite file too large to read:" << file.fileName();
        bytes = QByteArray();
        return false;
    }
}

// Decodes the file's bytes with the given reader, else the file itself
// through the loader.
QImage decode(const QString& path, QtUniversalImageLoader::ImageLoaderPlugin* reader, const QByteArray& bytes)
{
    using namespace QtUniversalImageLoader;
    try {
        // The loader's readers check the announced size against the image
        // allocation limit before they allocate the pixels.
        FileDetails details;
        if (reader)
            return reader->readData(bytes, path, ReadOptions(), &details);
        return ImageLoader::instance()->read(path, ReadOptions(), &details);
    } catch (const Error& e) {
        GDebug("Sprite", GDebug::Debug) << "sprite not readable:" << e.toString();
    } catch (const std::bad_alloc&) {
        GDebug("Sprite", GDebug::Warning) << "sprite too large to decode:" << path;
    }
    return QImage();
}

// What GQImageEnhancements::flushTransparency gives, done on the image
// itself: the decoded image has no other owner, so no second copy of a large
// sprite is made. The same pass finds what
// GQImageEnhancements::nonTransparentArea(image, 0) would, for the icon.
QRect flushTransparencyInPlace(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    int top = height;
    int bottom = 0;
    int left = width;
    int right = 0;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < width; ++x) {
            if (qAlpha(line[x]) == 0) {
                line[x] = 0;
            } else {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0) {
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
    }
    // A single opaque row counts as nothing opaque, as it does there.
    if (top < bottom)
        return QRect(QPoint(left, top), QPoint(right, bottom));
    return QRect();
}

QImage placeholder(const QSize& size)
{
    // The expected size comes from the painted map, which fits in memory at
    // twice the bytes per pixel; still, an impossible size gives no image.
    if (!QtUniversalImageLoader::ImageAllocationLimit::fits(size.width(), size.height(), 4))
        return QImage();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

Sprite::Sprite(GProject* project) : PropertyStructDynamic(project, QList<PropertyDescription*>())
{
    addProperty(QStringLiteral("filename"), new PropertyFilename(project, QString()));
    addProperty(QStringLiteral("checksum"), new PropertyString(project, QString()));
}

Sprite::~Sprite() = default;

PropertyFilename* Sprite::filename() const
{
    return property<PropertyFilename>(QStringLiteral("filename"));
}

PropertyString* Sprite::checksum() const
{
    return property<PropertyString>(QStringLiteral("checksum"));
}

bool Sprite::load(const QSize& expectedSize, bool checkSize)
{
    mIcon = QPixmap();
    mIconSource = QImage();
    mIconArea = QRect();
    mImage = QImage();

    const QString path = filename()->value();
    // A reader that decodes from memory reads the whole file anyway: then one
    // read serves the decoder and the checksum. The loader's own checks (an
    // unknown or unreadable type) are met on its file path below.
    QtUniversalImageLoader::ImageLoaderPlugin* reader =
        QtUniversalImageLoader::ImageLoader::instance()->pluginForFileName(path, true, false);
    if (reader && !(reader->readingSupported() && reader->readsData()))
        reader = nullptr;
    QFile file(path);
    // Only regular files: a path from a document could name a device or a
    // pipe, whose reading would never end. A whole read needs no buffer of
    // the file's own.
    mLoaded = !path.isEmpty() && QFileInfo(path).isFile()
              && file.open(reader ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly);
    QImage image;
    if (mLoaded && reader) {
        QByteArray bytes;
        if (readWhole(file, bytes)) {
            image = decode(path, reader, bytes);
            checksum()->setValueWithoutUndoAndAnnounceChange(
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        }
        mLoaded = !image.isNull();
    } else if (mLoaded) {
        image = decode(path, nullptr, QByteArray());
        mLoaded = !image.isNull();
        const QString digest = checksumOf(file);
        if (!digest.isEmpty())
            checksum()->setValueWithoutUndoAndAnnounceChange(digest);
    }
    const bool sizeAcceptable = !checkSize || image.size() == expectedSize;

    if (mLoaded && sizeAcceptable) {
        try {
            mIconArea = flushTransparencyInPlace(image);
            // The icon is made when the list first shows it; the image is
            // shared, not copied, until then.
            mIconSource = image;
            mImage = image;
        } catch (const std::bad_alloc&) {
            mImage = QImage();
            mIconSource = QImage();
            mLoaded = false;
        }
    }
    if (!mLoaded || !sizeAcceptable) {
        mImage = placeholder(expectedSize);
        mIcon = Pictures::svgPixmap(mLoaded ? Pictures::TreeWrongSize : Pictures::TreeMissing, QSize(32, 32));
        mLoaded = false;
    }
    announceChange();
    return mLoaded;
}

QPixmap Sprite::icon() const
{
    // Built on first use: the pixmap conversion is paid only for rows the list shows.
    if (mIcon.isNull() && !mIconSource.isNull()) {
        try {
            mIcon = QPixmap::fromImage(iconImage(mIconSource, mIconArea));
            mIcon.setDevicePixelRatio(kIconPixelRatio);
        } catch (const std::bad_alloc&) {
            mIcon = QPixmap();
        }
        mIconSource = QImage();
    }
    return mIcon;
}

QPixmap Sprite::prepareIcon(const QImage& image)
{
    if (image.isNull())
        return QPixmap();
    const QImage source = image.format() == QImage::Format_ARGB32 ? image
                                                                  : image.convertToFormat(QImage::Format_ARGB32);
    QPixmap icon = QPixmap::fromImage(iconImage(source, GQImageEnhancements::nonTransparentArea(source, 0)));
    icon.setDevicePixelRatio(kIconPixelRatio);
    return icon;
}

QImage Sprite::iconImage(const QImage& source, QRect area)
{
    // A null rectangle (nothing opaque) takes the whole image. The crop is a
    // view on the sprite's pixels, so only the small icon is allocated.
    if (area.isNull())
        area = source.rect();
    const QImage cropped(source.constBits() + qsizetype(area.y()) * source.bytesPerLine() + area.x() * 4,
                         area.width(), area.height(), source.bytesPerLine(), source.format());
    // At least one pixel each way, so a one-row sprite still shows.
    const QSize size = cropped.size().scaled(kIconSize, kIconSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage scaled = cropped.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (scaled.height() >= kIconSize && scaled.width() >= kIconSize)
        return scaled;
    // Flush right and centred vertically on a clear square; copying the
    // premultiplied rows gives what painting them over transparency would.
    QImage padded(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    padded.fill(0);
    const int left = kIconSize - scaled.width();
    const int top = kIconSize / 2 - scaled.height() / 2;
    for (int y = 0; y < scaled.height(); ++y)
        std::memcpy(padded.scanLine(top + y) + left * 4, scaled.constScanLine(y), size_t(scaled.width()) * 4);
    return padded;
}

void Sprite::setLoadedImage(const QImage& image)
{
    mImage = image;
    mLoaded = !image.isNull();
    announceChange();
}
