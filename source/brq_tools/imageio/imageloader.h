#pragma once

#include "imageio/imageloaderplugin.h"
#include "imageio/imageloadertypes.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

class QObject;

namespace QtUniversalImageLoader {

// The process-wide registry through which every image file is read and written;
// picks the format plug-in by the file name's ending.
class ImageLoader
{
public:
    explicit ImageLoader(QObject* parent = nullptr);
    virtual ~ImageLoader();

    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    static ImageLoader* instance(bool destroy = false);
    static void deleteInstance();

    // The loader owns a registered plug-in; deleting one elsewhere unregisters it.
    void registerPlugin(ImageLoaderPlugin* plugin);
    void unregisterPlugin(ImageLoaderPlugin* plugin);
    QList<ImageLoaderPlugin*> registeredPlugins() const;

    ImageLoaderPlugin* pluginForFileName(const QString& name, bool mustRead, bool mustWrite) const;

    QImage read(const QString& fileName, const ReadOptions& options, FileDetails* details);
    // Whether readData() can decode the named file's bytes: its plug-in
    // decodes from memory.
    bool readsData(const QString& fileName) const;
    // Decodes the whole content of the named file, read by the caller, as
    // read() decodes the file: the name picks the plug-in and names the file
    // in errors. Throws Error as read() does, and where readsData() is false.
    QImage readData(const QByteArray& data, const QString& fileName, const ReadOptions& options, FileDetails* details);
    void write(const QString& fileName, const QString& format, const QImage& image, const WriteOptions& options);

    bool readingSupported(const QString& extension) const;
    bool writingSupported(const QString& extension) const;
    QList<QString> supportedExtensions() const;
    QMap<QString, QString> supportedFormats(bool forReading) const;

private:
    // The plug-in that reads the named file; throws Error when none does.
    ImageLoaderPlugin* readerFor(const QString& fileName) const;

    std::vector<std::unique_ptr<ImageLoaderPlugin>> mPlugins;
};

// Reads through the process-wide loader; any failure gives a null image.
QImage loadImage(const QString& fileName, const ReadOptions& options);
// Writes through the process-wide loader with default options; false on any failure.
bool saveImage(const QImage& image, const QString& fileName, const QString& format, unsigned quality);

} // namespace QtUniversalImageLoader
