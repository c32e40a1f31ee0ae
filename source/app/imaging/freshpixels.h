#pragma once

#include "base/error.h"

#include <QList>

#include <algorithm>
#include <type_traits>

// Pixel lists whose every sample the caller writes next. QList fills a new
// list before handing it out, a serial pass over the whole block that costs as
// much as the parallel pass that then overwrites it; these lists skip it.
namespace FreshPixels {

// A list of count samples with unspecified values. Throws OutOfMemoryError.
template <class Pixel>
QList<Pixel> uninitialized(qsizetype count)
{
    static_assert(std::is_trivially_copyable_v<Pixel> && std::is_trivially_destructible_v<Pixel>);
    if (count <= 0)
        return QList<Pixel>();
    auto [header, data] = QTypedArrayData<Pixel>::allocate(count);
    if (!header || !data)
        throw OutOfMemoryError();
    return QList<Pixel>(QArrayDataPointer<Pixel>(header, data, count));
}

// The image of that size, reused when nobody else holds it, else a new one
// with unspecified samples. Throws OutOfMemoryError.
template <class Image>
void reuseOrAllocate(Image& image, int width, int height)
{
    const qsizetype count = qsizetype(std::max(0, width)) * std::max(0, height);
    if (image.width() == width && image.height() == height && image.isDetached()
        && image.pixels().size() == count)
        return;
    // The old block goes first, so the allocator may hand it out again.
    image = Image();
    using Pixel = std::remove_cvref_t<decltype(*image.constData())>;
    image = Image(width, height, uninitialized<Pixel>(count));
}

} // namespace FreshPixels
