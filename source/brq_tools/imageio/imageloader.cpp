#include "imageio/imageloader.h"

#include "base/error.h"
#include "imageio/plugins/ktx/ktxloaderplugin.h"
#include "imageio/plugins/pkm/pkmloaderplugin.h"
#include "imageio/plugins/png/pngloaderplugin.h"
#include "imageio/plugins/psd/psdloaderplugin.h"
#include "imageio/plugins/pvr/pvrloaderplugin.h"
#include "imageio/plugins/qt/qtfallbackloaderplugin.h"
#include "imageio/plugins/tga/tgaloaderplugin.h"
#include "imageio/plugins/webp/webploaderplugin.h"

namespace QtUniversalImageLoader {

namespace {
std::unique_ptr<ImageLoader> gInstance;
}

ImageLoader::ImageLoader(QObject* /*parent*/)
{
    // Registration order decides every tie between plug-ins that list the same
    // extension; the Qt fallback comes last because it looks at the others.
    registerPlugin(new TGALoaderPlugin(this));
    registerPlugin(new PSDLoaderPlugin(this));
    registerPlugin(new KtxLoaderPlugin(this));
    registerPlugin(new PKMLoaderPlugin(this));
    registerPlugin(new PVRLoaderPlugin(this));
    registerPlugin(new PNGLoaderPlugin(this));
    registerPlugin(new WebpLoaderPlugin(this));
    registerPlugin(new QtFallbackLoaderPlugin(this));
}

ImageLoader::~ImageLoader()
{
    // Detached first: a plug-in's destructor would otherwise unregister itself
    // from the list being destroyed.
    for (const auto& plugin : mPlugins)
        plugin->mLoader = nullptr;
    mPlugins.clear();
}

ImageLoader* ImageLoader::instance(bool destroy)
{
    if (destroy) {
        deleteInstance();
        return nullptr;
    }
    if (!gInstance)
        gInstance = std::make_unique<ImageLoader>(nullptr);
    return gInstance.get();
}

void ImageLoader::deleteInstance()
{
    // Moved out first, so that instance() during the destruction makes no use of a half-destroyed loader.
    std::unique_ptr<ImageLoader> loader = std::move(gInstance);
    loader.reset();
}

void ImageLoader::registerPlugin(ImageLoaderPlugin* plugin)
{
    plugin->mLoader = this;
    mPlugins.emplace_back(plugin);
}

void ImageLoader::unregisterPlugin(ImageLoaderPlugin* plugin)
{
    plugin->mLoader = nullptr;
    for (auto it = mPlugins.begin(); it != mPlugins.end(); ++it) {
        if (it->get() == plugin) {
            // The caller keeps the plug-in (its destructor is the usual caller).
            it->release();
            mPlugins.erase(it);
            return;
        }
    }
}

QList<ImageLoaderPlugin*> ImageLoader::registeredPlugins() const
{
    QList<ImageLoaderPlugin*> plugins;
    plugins.reserve(qsizetype(mPlugins.size()));
    for (const auto& plugin : mPlugins)
        plugins.append(plugin.get());
    return plugins;
}

ImageLoaderPlugin* ImageLoader::pluginForFileName(const QString& name, bool mustRead, bool mustWrite) const
{
    const QString lower = name.toLower();
    ImageLoaderPlugin* firstMatch = nullptr;
    for (const auto& owned : mPlugins) {
        ImageLoaderPlugin* plugin = owned.get();
        for (const QString& extension : plugin->mExtensions) {
            if (!lower.endsWith(QLatin1Char('.') + extension))
                continue;
            if (!firstMatch)
                firstMatch = plugin;
            if (mustRead && !plugin->readingSupported())
                continue;
            if (mustWrite && !plugin->writingSupported())
                continue;
            return plugin;
        }
    }
    return firstMatch;
}

ImageLoaderPlugin* ImageLoader::readerFor(const QString& fileName) const
{
    ImageLoaderPlugin* plugin = pluginForFileName(fileName, true, false);
    if (!plugin)
        throw Error(QStringLiteral("%1: Unknown file type").arg(fileName));
    if (!plugin->readingSupported())
        throw Error(QStringLiteral("%1: Can't read this file type").arg(fileName));
    return plugin;
}

QImage ImageLoader::read(const QString& fileName, const ReadOptions& options, FileDetails* details)
{
    FileDetails local;
    return readerFor(fileName)->read(fileName, options, details ? details : &local);
}

bool ImageLoader::readsData(const QString& fileName) const
{
    const ImageLoaderPlugin* plugin = pluginForFileName(fileName, true, false);
    return plugin && plugin->readingSupported() && plugin->readsData();
}

QImage ImageLoader::readData(const QByteArray& data, const QString& fileName, const ReadOptions& options,
                             FileDetails* details)
{
    FileDetails local;
    return readerFor(fileName)->readData(data, fileName, options, details ? details : &local);
}

void ImageLoader::write(const QString& fileName, const QString& format, const QImage& image, const WriteOptions& options)
{
    if (fileName.isEmpty())
        throw Error(QStringLiteral("No filename set for writing image data."));
    ImageLoaderPlugin* plugin = pluginForFileName(QLatin1Char('.') + format, false, true);
    if (!plugin)
        throw Error(QStringLiteral("Unsupported file format for writing: '%1'").arg(format));
    if (!plugin->writingSupported())
        throw Error(QStringLiteral("Format '%1' is only supported for reading.").arg(format));
    plugin->write(fileName, image, format, options);
}

bool ImageLoader::readingSupported(const QString& extension) const
{
    ImageLoaderPlugin* plugin = pluginForFileName(QLatin1Char('.') + extension, true, false);
    return plugin && plugin->readingSupported();
}

bool ImageLoader::writingSupported(const QString& extension) const
{
    ImageLoaderPlugin* plugin = pluginForFileName(QLatin1Char('.') + extension, false, true);
    return plugin && plugin->writingSupported();
}

QList<QString> ImageLoader::supportedExtensions() const
{
    QList<QString> result;
    for (const auto& plugin : mPlugins)
        result += plugin->mExtensions;
    return result;
}

QMap<QString, QString> ImageLoader::supportedFormats(bool forReading) const
{
    QMap<QString, QString> result;
    for (const auto& plugin : mPlugins) {
        const bool capable = forReading ? plugin->readingSupported() : plugin->writingSupported();
        if (!capable)
            continue;
        const QMap<QString, QString> descriptions = plugin->description();
        for (auto it = descriptions.cbegin(); it != descriptions.cend(); ++it)
            result[it.key()] = it.value();
    }
    return result;
}

QImage loadImage(const QString& fileName, const ReadOptions& options)
{
    try {
        return ImageLoader::instance()->read(fileName, options, nullptr);
    } catch (...) {
        return QImage();
    }
}

bool saveImage(const QImage& image, const QString& fileName, const QString& format, unsigned quality)
{
    try {
        WriteOptions options;
        options.quality = quality;
        ImageLoader::instance()->write(fileName, format, image, options);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace QtUniversalImageLoader
