#include "imaging/imagebytes.h"

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the byte form copies entries as they lie in memory");

namespace ImageBytes {

bool checkHeader(const QByteArray& bytes, int& width, int& height, qsizetype& count)
{
    if (bytes.size() < headerSize)
        return false;
    const qint32 w = qFromLittleEndian<qint32>(bytes.constData());
    const qint32 h = qFromLittleEndian<qint32>(bytes.constData() + 4);
    if (w < 0 || h < 0)
        return false;
    const qint64 n = qint64(w) * qint64(h);
    if (n > (qint64(bytes.size()) - headerSize) / 4 || headerSize + 4 * n != qint64(bytes.size()))
        return false;
    width = w;
    height = h;
    count = qsizetype(n);
    return true;
}

} // namespace ImageBytes
