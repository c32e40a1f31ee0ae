#include "imageio/imageloaderplugin.h"

#include "base/error.h"
#include "imageio/imageloader.h"

namespace QtUniversalImageLoader {

ImageLoaderPlugin::ImageLoaderPlugin(ImageLoader* loader, const QList<QString>& extensions, const QString& formatName)
    : mLoader(loader), mExtensions(extensions), mFormatName(formatName)
{
}

ImageLoaderPlugin::~ImageLoaderPlugin()
{
    if (mLoader)
        mLoader->unregisterPlugin(this);
}

QImage ImageLoaderPlugin::readData(const QByteArray& /*data*/, const QString& fileName, const ReadOptions& /*options*/,
                                   FileDetails* /*details*/)
{
    throw Error(QStringLiteral("%1: Can't read this file type from memory").arg(fileName));
}

} // namespace QtUniversalImageLoader
