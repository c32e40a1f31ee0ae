#pragma once

#include <QRect>

// The part of an image whose samples exist: its rectangle, or nothing when its
// list is shorter than width * height (a list handed in by a caller).
template <class Image>
QRect imageCover(const Image& image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return QRect();
    if (image.pixels().size() < qsizetype(image.width()) * image.height())
        return QRect();
    return image.rect();
}
