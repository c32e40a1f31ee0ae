#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace QtUniversalImageLoader {

// Writes 8-bit PNG files of large images on several threads: the rows are
// filtered in parallel (each row takes the filter with the smallest sum of
// signed bytes, as libpng chooses) and the one zlib stream is deflated in
// bands (GParallelDeflate). The file holds what Qt's writer puts into it for
// the same image: the colour type Qt picks, the pixel density, no other chunk.
// Images that need more (text, a colour space, palettes, 16 bits) are left to Qt.
class PNGEncoder
{
public:
    // True for RGB32, ARGB32 (premultiplied too), RGBA8888 and Grayscale8
    // without text or a colour space.
    static bool canEncode(const QImage& image);

    // The PNG file's bytes; empty when canEncode() is false. Throws
    // std::bad_alloc when memory runs out.
    static QByteArray encode(const QImage& image);

    // Encodes with encode() where it can, otherwise with Qt's writer, and
    // saves atomically. False when the file cannot be written or memory runs out.
    static bool save(const QImage& image, const QString& fileName);
};

} // namespace QtUniversalImageLoader
