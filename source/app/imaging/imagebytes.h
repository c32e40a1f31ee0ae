#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>

// The byte form shared by the float and the angle image: width and height as
// little-endian int32, then width * height four-byte entries.
namespace ImageBytes {

constexpr qsizetype headerSize = 8;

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
        std::memcpy(out + headerSize, entries, size_t(4 * count));
    return bytes;
}

// Reads the header; true when it announces non-negative sizes whose entries
// fill the rest of the bytes exactly.
bool checkHeader(const QByteArray& bytes, int& width, int& height, qsizetype& count);

} // namespace ImageBytes
