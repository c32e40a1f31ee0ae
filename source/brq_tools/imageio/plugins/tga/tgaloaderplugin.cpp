#include "imageio/plugins/tga/tgaloaderplugin.h"

#include "base/error.h"
#include "imageio/uilimageio.h"

#include <QFile>
#include <QSaveFile>

#include <memory>

namespace QtUniversalImageLoader {

TGALoaderPlugin::TGALoaderPlugin(ImageLoader* loader)
    : ImageLoaderPlugin(loader, {QStringLiteral("tga")}, QStringLiteral("TGA"))
{
}

TGALoaderPlugin::~TGALoaderPlugin() = default;

QImage TGALoaderPlugin::read(const QString& fileName, const ReadOptions& options, FileDetails* details)
{
    if (details)
        details->fileFormat = QStringLiteral("tga");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: Failed to open file for reading").arg(fileName));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1: Failed to open file for reading").arg(fileName));
    file.close();
    return readData(data, fileName, options, details);
}

QImage TGALoaderPlugin::readData(const QByteArray& data, const QString& fileName, const ReadOptions& /*options*/,
                                 FileDetails* details)
{
    if (details)
        details->fileFormat = QStringLiteral("tga");
    std::unique_ptr<UilImage> image(UilImageIO::loadTGA(data, fileName));
    if (!image)
        throw Error(QStringLiteral("%1: Failed to decode TGA data").arg(fileName));
    return uilImageToQImage(image.get());
}

void TGALoaderPlugin::write(const QString& fileName, const QImage& image, const QString& /*format*/,
                            const WriteOptions& /*options*/)
{
    // Written beside the target and renamed over it at the end, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("%1: Can't open file for writing").arg(fileName));
    std::unique_ptr<UilImage> uilImage(QImageToUilImage(image));
    if (!UilImageIO::saveTGA(&file, uilImage.get()) || !file.commit())
        throw Error(QStringLiteral("%1: Failed to write file").arg(fileName));
}

QMap<QString, QString> TGALoaderPlugin::description() const
{
    return {{QStringLiteral("tga"), QStringLiteral("Targa image format")}};
}

} // namespace QtUniversalImageLoader
