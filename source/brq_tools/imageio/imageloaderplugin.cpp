#include "imageio/imageloaderplugin.h"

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

} // namespace QtUniversalImageLoader
