#pragma once

#include "imaging/parallelrows.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstring>

// The byte form shared by the float and the angle image: width and height as
// little-endian int32, then width * height four-byte entries.
namespace ImageBytes {

constexpr qsizetype headerSize = 8;

// A map at 4096² is 64 MiB, copied at every commit of a stroke and every
// undo: on one thread that alone takes several milliseconds.
inline void copyInBands(char* to, const char* from, size_t bytes)
{
    constexpr size_t chunk = size_t(1) << 16;
    const int chunks = int((bytes + chunk - 1) / chunk);
    ParallelRows::forEachBand(0, chunks, qint64(chunk / 4), [&](int first, int end) {
        const size_t begin = size_t(first) * chunk;
        const size_t stop = std::min(bytes, size_t(end) * chunk);
        std::memcpy(to + begin, from + begin, stop - begin);
    });
}

// Writes the header and the entries (each four bytes, stored little-endian).
template <class T>
QByteArray encode(int width, int height, const T* entries, qsizetype count)
{
    static_assert(sizeof(T) == 4);
    QByteArray bytes(headerSize + 4 * count, Qt::Uninitialized);
    char* out = bytes.data();
    qToLittleEndian<qint32>(width, out);
    qToLittleEndian<qint32>(height, out + 4);
    if (count > 0)
        copyInBands(out + headerSize, reinterpret_cast<const char*>(entries), size_t(4 * count));
    return bytes;
}

// Reads the header; true when it announces non-negative sizes whose entries
// fill the rest of the bytes exactly.
bool checkHeader(const QByteArray& bytes, int& width, int& height, qsizetype& count);

} // namespace ImageBytes
