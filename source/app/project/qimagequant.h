#pragma once

#include <QImage>

#include <memory>

struct QImageQuantData;

// Reduces a QImage to 8-bit indexed colour with an optimised palette of at most
// maxColors entries, dithered, through libimagequant. One quantiser per image.
class QImageQuant
{
public:
    QImageQuant(const QImage& image, float ditheringLevel, int speed, int maxColors);
    ~QImageQuant();

    QImageQuant(const QImageQuant&) = delete;
    QImageQuant& operator=(const QImageQuant&) = delete;

    // The quantised image (Format_Indexed8), or a null image when quantisation fails.
    QImage compress();

private:
    void createInput(QImage image);

    std::unique_ptr<QImageQuantData> d;
};
