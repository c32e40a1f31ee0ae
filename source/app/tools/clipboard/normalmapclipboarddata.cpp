#include "tools/clipboard/normalmapclipboarddata.h"

#include "base/error.h"

#include <QDataStream>
#include <QImageReader>
#include <QMimeData>
#include <QtEndian>

#include <new>

const QString NormalMapClipboardData::mimeType = QStringLiteral("application/lumaretto-normalmap");

namespace {

// Whether a w x h image of four-byte pixels stays within the process's image
// allocation limit; counted in 64 bits, so hostile sizes cannot wrap.
bool withinAllocationLimit(qint64 width, qint64 height)
{
    const qint64 limitMb = QImageReader::allocationLimit();
    if (limitMb <= 0)
        return true;
    return width * height * 4 <= limitMb * 1024 * 1024;
}

// The byte form's announced size, without decoding; false for anything short.
bool peekSize(const QByteArray& bytes, qint64& width, qint64& height)
{
    if (bytes.size() < 8)
        return false;
    width = qFromLittleEndian<qint32>(bytes.constData());
    height = qFromLittleEndian<qint32>(bytes.constData() + 4);
    return width >= 0 && height >= 0;
}

template <class Image>
void decode(const QByteArray& bytes, Image& image)
{
    qint64 width = 0;
    qint64 height = 0;
    if (!peekSize(bytes, width, height) || !withinAllocationLimit(width, height))
        return;
    try {
        image.fromByteArray(bytes);
    } catch (const Error&) {
        // A damaged byte form leaves the image empty.
    } catch (const std::bad_alloc&) {
        image = Image();
    }
}

} // namespace

NormalMapClipboardData::NormalMapClipboardData(const AngleImage& normals, const FloatImage& mask,
                                               const QPoint& position)
    : mNormals(normals), mMask(mask), mPosition(position)
{
}

NormalMapClipboardData::NormalMapClipboardData(const QMimeData* mimeData)
{
    if (!mimeData || !mimeData->hasFormat(mimeType))
        return;
    const QByteArray payload = mimeData->data(mimeType);
    if (payload.size() < 4)
        return;

    QDataStream stream(payload);
    qint32 header = 0;
    stream >> header;
    if (header != magic)
        return;

    // The stream reads what is there: a payload that ends early leaves the
    // missing byte arrays empty and the numbers 0. Its byte-array reader grows
    // its buffer only as data arrives, so a lying length costs nothing.
    QByteArray normals;
    QByteArray mask;
    qint32 x = 0;
    qint32 y = 0;
    stream >> normals;
    if (stream.status() != QDataStream::Ok)
        normals.clear();
    stream >> mask;
    if (stream.status() != QDataStream::Ok)
        mask.clear();
    stream >> x >> y;
    if (stream.status() != QDataStream::Ok) {
        x = 0;
        y = 0;
    }

    decode(normals, mNormals);
    decode(mask, mMask);
    mPosition = QPoint(x, y);
}

bool NormalMapClipboardData::isValid() const
{
    return !mNormals.isEmpty() && mMask.size() == mNormals.size();
}

QMimeData* NormalMapClipboardData::mimeData() const
{
    auto* data = new QMimeData;
    if (!isValid())
        return data;

    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << magic << mNormals.toByteArray() << mMask.toByteArray() << qint32(mPosition.x())
               << qint32(mPosition.y());
    }
    data->setData(mimeType, payload);
    data->setImageData(toQImage(mNormals, mMask));
    return data;
}

bool NormalMapClipboardData::getImageData(AngleImage& normals, FloatImage& mask, QPoint& position) const
{
    if (!isValid())
        return false;
    normals = mNormals;
    mask = mMask;
    position = mPosition;
    return true;
}

QImage NormalMapClipboardData::toQImage(const AngleImage& normals, const FloatImage& mask)
{
    QImage colours = normals.toQImage();
    if (colours.isNull())
        return QImage();
    QImage image = colours.convertToFormat(QImage::Format_ARGB32);
    const bool masked = mask.size() == normals.size();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (masked && mask.pixel(x, y) == 0.0f)
                line[x] = qRgba(0x7f, 0x7f, 0xff, 0);
            else
                line[x] |= 0xff000000u;
        }
    }
    return image;
}
