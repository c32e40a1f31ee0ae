#pragma once

#include "imaging/floatimage.h"

#include <QImage>
#include <QRect>

// Relief from brightness: a height field from the luminance of a colour image,
// for the emboss filter and the structure brush.
class Emboss
{
public:
    // Writes output inside rect (a null rectangle means the whole output).
    static void emboss(const QImage& image, double height, FloatImage& output, QRect rect);
};
