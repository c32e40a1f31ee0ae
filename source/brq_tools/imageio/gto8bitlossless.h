#pragma once

#include <QHash>
#include <QImage>

// Lossless reduction of an image with at most 256 distinct colours to 8-bit
// indexed colour, palette sorted by ARGB value.
class GTo8BitLossless
{
public:
    using ColorHash = QHash<quint32, int>;

    // An Indexed8 image, or the image unchanged when it has more than 256 colours.
    static QImage convertTo8BitLossLess(const QImage& image);
    // Colour to palette index; empty when the image has more than 256 colours.
    static ColorHash buildColorHash256(const QImage& image);
    static void sortColorMap(ColorHash& hash);
    static void setColorMap(QImage& target, const ColorHash& hash);
    static void setColors(const QImage& source, QImage& target, const ColorHash& hash);
};
