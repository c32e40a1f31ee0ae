#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace QtUniversalImageLoader {

// Reads plain 8-bit PNG files with libspng, which inflates and unfilters them
// faster than Qt's reader. It takes only files whose result it gives exactly
// as Qt would (RGB32 for RGB, ARGB32 for RGBA, Grayscale8 for grey, with the
// pixel density): anything that Qt turns into more (text, colour spaces and
// gamma, transparency keys, offsets, palettes, other depths, interlacing) or
// that is damaged is left to Qt's reader, so its results and errors stay.
class PNGDecoder
{
public:
    // The image, or a null image where the file is left to Qt.
    static QImage decode(const QByteArray& png);

    // decode() where it takes the file, otherwise Qt's reader.
    static QImage read(const QString& fileName);
};

} // namespace QtUniversalImageLoader
