#include "imageio/plugins/webp/webploaderplugin.h"

#include "imageio/plugins/webp/webpwrapper.h"

namespace QtUniversalImageLoader {

WebpLoaderPlugin::WebpLoaderPlugin(ImageLoader* loader)
    : ImageLoaderPlugin(loader, {QStringLiteral("webp")}, QStringLiteral("WEBP"))
{
}

WebpLoaderPlugin::~WebpLoaderPlugin() = default;

QImage WebpLoaderPlugin::read(const QString& fileName, const ReadOptions& /*options*/, FileDetails* details)
{
    if (details)
        details->fileFormat = QStringLiteral("webp");
    return WebPWrapper::read(fileName);
}

void WebpLoaderPlugin::write(const QString& fileName, const QImage& image, const QString& /*format*/,
                             const WriteOptions& options)
{
    WebPWrapper::write(fileName, image, options.quality);
}

QMap<QString, QString> WebpLoaderPlugin::description() const
{
    return {{QStringLiteral("webp"), QStringLiteral("WebP format")}};
}

} // namespace QtUniversalImageLoader
