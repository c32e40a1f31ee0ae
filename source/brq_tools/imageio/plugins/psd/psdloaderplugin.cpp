#include "imageio/plugins/psd/psdloaderplugin.h"

#include "base/error.h"
#include "imageio/uilimageio.h"

#include <QFile>

#include <algorithm>
#include <memory>

namespace QtUniversalImageLoader {

PSDLoaderPlugin::PSDLoaderPlugin(ImageLoader* loader)
    : ImageLoaderPlugin(loader, {QStringLiteral("psd")}, QStringLiteral("PSD"))
{
}

PSDLoaderPlugin::~PSDLoaderPlugin() = default;

QImage PSDLoaderPlugin::read(const QString& fileName, const ReadOptions& options, FileDetails* details)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Failed to open psd file: ") + fileName);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Failed to open psd file: ") + fileName);
    file.close();
    return readData(data, fileName, options, details);
}

QImage PSDLoaderPlugin::readData(const QByteArray& data, const QString& fileName, const ReadOptions& /*options*/,
                                 FileDetails* details)
{
    std::unique_ptr<UilImage> image(UilImageIO::loadPSD(data, fileName));
    if (!image)
        throw Error(QStringLiteral("Failed to load image: ") + fileName);
    QImage result = uilImageToQImage(image.get());
    if (result.isNull())
        throw Error(QStringLiteral("Out of memory while loading psd file: ") + fileName);
    image.reset();
    removeWhiteMatte(result);
    if (details)
        details->fileFormat = QStringLiteral("psd");
    return result;
}

void PSDLoaderPlugin::removeWhiteMatte(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32)
        return; // no alpha, no matte
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const int a = qAlpha(c);
            if (a == 0) {
                line[x] = 0;
                continue;
            }
            // Clamped: a colour darker than the matte allows would otherwise
            // wrap around, and near-black would turn white.
            auto unmatte = [a](int channel) { return std::clamp(((a + channel - 255) * 255) / a, 0, 255); };
            line[x] = qRgba(unmatte(qRed(c)), unmatte(qGreen(c)), unmatte(qBlue(c)), a);
        }
    }
}

void PSDLoaderPlugin::write(const QString& /*fileName*/, const QImage& /*image*/, const QString& /*format*/,
                            const WriteOptions& /*options*/)
{
    throw Error(QStringLiteral("PSD files are only supported for reading."));
}

QMap<QString, QString> PSDLoaderPlugin::description() const
{
    return {{QStringLiteral("psd"), QStringLiteral("Photoshop image format")}};
}

} // namespace QtUniversalImageLoader
