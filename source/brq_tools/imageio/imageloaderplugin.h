#pragma once

#include "imageio/imageloadertypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

namespace QtUniversalImageLoader {

class ImageLoader;

// One image format family of the loader: answers for a list of file extensions.
class ImageLoaderPlugin
{
public:
    ImageLoaderPlugin(ImageLoader* loader, const QList<QString>& extensions, const QString& formatName);
    virtual ~ImageLoaderPlugin();

    ImageLoaderPlugin(const ImageLoaderPlugin&) = delete;
    ImageLoaderPlugin& operator=(const ImageLoaderPlugin&) = delete;

    virtual void write(const QString& fileName, const QImage& image, const QString& format, const WriteOptions& options) = 0;
    virtual QImage read(const QString& fileName, const ReadOptions& options, FileDetails* details) = 0;
    // Whether readData() decodes a file's bytes already in memory, as read()
    // decodes the file.
    virtual bool readsData() const { return false; }
    // The whole content of the named file; the name only names it in errors
    // and details. Throws Error where readsData() is false.
    virtual QImage readData(const QByteArray& data, const QString& fileName, const ReadOptions& options,
                            FileDetails* details);
    virtual bool readingSupported() const = 0;
    virtual bool writingSupported() const = 0;
    virtual QMap<QString, QString> description() const = 0;

    QList<QString> supportedExtensions() const { return mExtensions; }
    QString formatName() const { return mFormatName; }
    ImageLoader* loader() const { return mLoader; }

private:
    friend class ImageLoader;

    ImageLoader* mLoader;
    QList<QString> mExtensions;
    QString mFormatName;
};

} // namespace QtUniversalImageLoader
