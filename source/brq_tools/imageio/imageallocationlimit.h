#pragma once

#include <QString>

namespace QtUniversalImageLoader {

// The ceiling on the memory of one decoded image. Readers check the size a file
// header announces against it before they allocate anything for the pixels.
class ImageAllocationLimit
{
public:
    // Limit in bytes; 0 when there is none.
    static qint64 limitBytes();
    // True when a width x height image of bytesPerPixel fits the limit (and both sides are positive).
    static bool fits(qint64 width, qint64 height, int bytesPerPixel = 4);
    // Throws Error with the file name when the image does not fit.
    static void check(const QString& fileName, qint64 width, qint64 height, int bytesPerPixel = 4);
};

} // namespace QtUniversalImageLoader
