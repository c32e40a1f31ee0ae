#pragma once

#include "imageio/imageloaderplugin.h"

namespace QtUniversalImageLoader {

// Writes PNG files, optionally reduced to 8-bit colour without loss and
// recompressed with zopflipng. Reading PNG is the Qt fallback's business.
class PNGLoaderPlugin : public ImageLoaderPlugin
{
public:
    explicit PNGLoaderPlugin(ImageLoader* loader);
    ~PNGLoaderPlugin() override;

    void write(const QString& fileName, const QImage& image, const QString& format, const WriteOptions& options) override;
    QImage read(const QString& fileName, const ReadOptions& options, FileDetails* details) override;
    bool readingSupported() const override { return false; }
    bool writingSupported() const override { return true; }
    QMap<QString, QString> description() const override;

    // Recompresses PNG bytes at an optimisation level of 2 or more; throws
    // "%1: PNG compression error" when zopflipng fails. Returns the smaller of both.
    static QByteArray recompress(const QByteArray& png, int level, bool keepColorType, const QString& fileName);
};

} // namespace QtUniversalImageLoader
