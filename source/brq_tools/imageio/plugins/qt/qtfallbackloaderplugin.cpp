#include "imageio/plugins/qt/qtfallbackloaderplugin.h"

#include "base/error.h"
#include "imageio/imageallocationlimit.h"
#include "imageio/imageloader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace QtUniversalImageLoader {

QtFallbackLoaderPlugin::QtFallbackLoaderPlugin(ImageLoader* loader)
    : ImageLoaderPlugin(loader, fallbackSupportedExtensions(loader), QStringLiteral("qt-fallback"))
{
}

QtFallbackLoaderPlugin::~QtFallbackLoaderPlugin() = default;

QList<QString> QtFallbackLoaderPlugin::fallbackSupportedExtensions(ImageLoader* loader)
{
    const QList<QString> known = loader ? loader->supportedExtensions() : QList<QString>();
    QList<QString> result;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray& format : formats) {
        const QString extension = QString::fromUtf8(format);
        if (known.contains(extension, Qt::CaseInsensitive) && loader->readingSupported(extension)
            && loader->writingSupported(extension))
            continue;
        if (!result.contains(extension, Qt::CaseInsensitive))
            result.append(extension);
    }
    return result;
}

QImage QtFallbackLoaderPlugin::decode(const QByteArray& data, const QString& fileName)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Qt's own decoders honour the allocation limit; the size check covers
    // plug-ins that do not, before any pixel is allocated.
    if (reader.supportsOption(QImageIOHandler::Size)) {
        const QSize size = reader.size();
        if (size.isValid())
            ImageAllocationLimit::check(fileName, size.width(), size.height(), 4);
    }
    return reader.read();
}

QImage QtFallbackLoaderPlugin::read(const QString& fileName, const ReadOptions& options, FileDetails* details)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Failed to open file: ") + fileName);
    const QByteArray data = file.readAll();
    file.close();
    return readData(data, fileName, options, details);
}

QImage QtFallbackLoaderPlugin::readData(const QByteArray& data, const QString& fileName,
                                        const ReadOptions& /*options*/, FileDetails* details)
{
    const QImage image = decode(data, fileName);
    if (image.isNull())
        throw Error(QStringLiteral("Failed to load image: ") + fileName);
    if (details)
        details->fileFormat = QFileInfo(fileName).suffix().toLower();
    return image;
}

void QtFallbackLoaderPlugin::write(const QString& fileName, const QImage& image, const QString& format,
                                   const WriteOptions& options)
{
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QImageWriter writer(&file, format.toUtf8());
        unsigned quality = options.quality;
        if (format == QLatin1String("webp"))
            quality = qMin(quality, 100u);
        writer.setQuality(int(qMin(quality, 1000u)));
        if (format == QLatin1String("tiff"))
            writer.setCompression(1);
        ok = writer.write(image) && file.commit();
    }
    if (!ok)
        throw Error(QStringLiteral("%1: Failed to write file").arg(fileName));
}

QMap<QString, QString> QtFallbackLoaderPlugin::description() const
{
    static QHash<QString, QString> table;
    if (table.isEmpty()) {
        table = {
            {QStringLiteral("bmp"), QStringLiteral("Bitmap")},
            {QStringLiteral("gif"), QStringLiteral("Graphics Interchange Format")},
            {QStringLiteral("ico"), QStringLiteral("Icon (Windows)")},
            {QStringLiteral("jpg"), QStringLiteral("Joint Photographic Experts Group")},
            {QStringLiteral("jpeg"), QStringLiteral("Joint Photographic Experts Group")},
            {QStringLiteral("mng"), QStringLiteral("Multiple-image Network Graphics")},
            {QStringLiteral("pbm"), QStringLiteral("Portable Bitmap")},
            {QStringLiteral("pgm"), QStringLiteral("Portable Gray Map")},
            {QStringLiteral("png"), QStringLiteral("Portable Network Graphics")},
            {QStringLiteral("ppm"), QStringLiteral("Netpbm color image format")},
            {QStringLiteral("svg"), QStringLiteral("Scalable Vector Graphics")},
            {QStringLiteral("svgz"), QStringLiteral("Scalable Vector Graphics")},
            {QStringLiteral("tga"), QStringLiteral("Targe Image Format")},
            {QStringLiteral("tif"), QStringLiteral("Tagged Image Format")},
            {QStringLiteral("tiff"), QStringLiteral("Tagged Image Format")},
            {QStringLiteral("xbm"), QStringLiteral("X Bitmap")},
            {QStringLiteral("xpm"), QStringLiteral("X Pixmap")},
            {QStringLiteral("webp"), QStringLiteral("WebP format")},
        };
    }
    QMap<QString, QString> result;
    for (const QString& extension : supportedExtensions()) {
        const auto it = table.constFind(extension);
        if (it != table.constEnd())
            result[extension] = it.value();
    }
    return result;
}

} // namespace QtUniversalImageLoader
