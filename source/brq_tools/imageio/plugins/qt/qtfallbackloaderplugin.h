#pragma once

#include "imageio/imageloaderplugin.h"

namespace QtUniversalImageLoader {

// Reads and writes every format of Qt's image plug-ins that no earlier plug-in
// handles both ways; the file's content, not its name, decides how it is decoded.
class QtFallbackLoaderPlugin : public ImageLoaderPlugin
{
public:
    explicit QtFallbackLoaderPlugin(ImageLoader* loader);
    ~QtFallbackLoaderPlugin() override;

    void write(const QString& fileName, const QImage& image, const QString& format, const WriteOptions& options) override;
    QImage read(const QString& fileName, const ReadOptions& options, FileDetails* details) override;
    bool readsData() const override { return true; }
    QImage readData(const QByteArray& data, const QString& fileName, const ReadOptions& options,
                    FileDetails* details) override;
    bool readingSupported() const override { return true; }
    bool writingSupported() const override { return true; }
    QMap<QString, QString> description() const override;

    static QList<QString> fallbackSupportedExtensions(ImageLoader* loader);
    // Decodes image bytes in any of Qt's formats, checking the announced size
    // against the image allocation limit first; null image on failure.
    static QImage decode(const QByteArray& data, const QString& fileName);
};

} // namespace QtUniversalImageLoader
