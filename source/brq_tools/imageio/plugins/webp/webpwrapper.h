#pragma once

#include <QImage>
#include <QString>

class QIODevice;

// Reads WebP data into QImages and writes QImages as lossy (quality up to 100)
// or lossless (quality above 100) WebP, over libwebp.
class WebPWrapper
{
public:
    static QImage read(const QString& fileName);
    static QImage read(QIODevice* device);
    static void write(const QString& fileName, const QImage& image, unsigned quality);
    static void write(QIODevice* device, const QImage& image, unsigned quality);

    // R, G, B(, A) bytes, rows packed; allocated with new[], freed by the caller.
    static uint8_t* imageToRGBA(const QImage& image);
    // Decodes WebP bytes; fileName only names the file in a size-limit error.
    static QImage decode(const QByteArray& data, const QString& fileName = QString());
};
