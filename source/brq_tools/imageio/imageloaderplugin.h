#pragma once

#include "imageio/imageloadertypes.h"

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
