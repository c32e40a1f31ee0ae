#pragma once

#include "imageio/imageloaderplugin.h"

namespace QtUniversalImageLoader {

// Reads the composite image of Photoshop files.
class PSDLoaderPlugin : public ImageLoaderPlugin
{
public:
    explicit PSDLoaderPlugin(ImageLoader* loader);
    ~PSDLoaderPlugin() override;

    void write(const QString& fileName, const QImage& image, const QString& format, const WriteOptions& options) override;
    QImage read(const QString& fileName, const ReadOptions& options, FileDetails* details) override;
    bool readsData() const override { return true; }
    QImage readData(const QByteArray& data, const QString& fileName, const ReadOptions& options,
                    FileDetails* details) override;
    bool readingSupported() const override { return true; }
    bool writingSupported() const override { return false; }
    QMap<QString, QString> description() const override;

    // Photoshop stores the composite blended over white; this takes the white back out.
    static void removeWhiteMatte(QImage& image);
};

} // namespace QtUniversalImageLoader
