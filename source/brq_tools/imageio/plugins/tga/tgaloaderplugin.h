#pragma once

#include "imageio/imageloaderplugin.h"

namespace QtUniversalImageLoader {

// Reads and writes Targa files.
class TGALoaderPlugin : public ImageLoaderPlugin
{
public:
    explicit TGALoaderPlugin(ImageLoader* loader);
    ~TGALoaderPlugin() override;

    void write(const QString& fileName, const QImage& image, const QString& format, const WriteOptions& options) override;
    QImage read(const QString& fileName, const ReadOptions& options, FileDetails* details) override;
    bool readsData() const override { return true; }
    QImage readData(const QByteArray& data, const QString& fileName, const ReadOptions& options,
                    FileDetails* details) override;
    bool readingSupported() const override { return true; }
    bool writingSupported() const override { return true; }
    QMap<QString, QString> description() const override;
};

} // namespace QtUniversalImageLoader
