#include "imageio/plugins/png/pngencoder.h"

#include "base/gparalleldeflate.h"

#include <QColorSpace>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace QtUniversalImageLoader {

namespace {

constexpr qsizetype kIdatBytes = qsizetype(1) << 18;
constexpr int kRowsPerJob = 16;

enum ColorType : uchar { Gray = 0, Rgb = 2, Rgba = 6 };

int channelsOf(ColorType type)
{
    return type == Gray ? 1 : type == Rgb ? 3 : 4;
}

// The colour type Qt's writer gives each format it is asked to write.
ColorType colorTypeOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8:
        return Gray;
    case QImage::Format_RGB32:
        return Rgb;
    default:
        return Rgba;
    }
}

void appendChunk(QByteArray& out, const char* type, const char* data, qsizetype size)
{
    char length[4];
    qToBigEndian(quint32(size), length);
    out.append(length, 4);
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    uLong crc = crc32_z(0, nullptr, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out.constData() + start), size_t(size + 4));
    char crcBytes[4];
    qToBigEndian(quint32(crc), crcBytes);
    out.append(crcBytes, 4);
}

// One image row as PNG samples.
void packRow(const QImage& image, int y, ColorType type, uchar* out)
{
    const int width = image.width();
    if (type == Gray) {
        std::memcpy(out, image.constScanLine(y), size_t(width));
        return;
    }
    if (image.format() == QImage::Format_RGBA8888) {
        std::memcpy(out, image.constScanLine(y), size_t(width) * 4);
        return;
    }
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (type == Rgb) {
        for (int x = 0; x < width; ++x) {
            out[0] = uchar(qRed(line[x]));
            out[1] = uchar(qGreen(line[x]));
            out[2] = uchar(qBlue(line[x]));
            out += 3;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        out[0] = uchar(qRed(line[x]));
        out[1] = uchar(qGreen(line[x]));
        out[2] = uchar(qBlue(line[x]));
        out[3] = uchar(qAlpha(line[x]));
        out += 4;
    }
}

inline uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The byte read as a signed number, its magnitude: libpng's measure of how
// well a filter did. min(v, -v) is that, and vectorises.
inline unsigned cost(uchar v)
{
    return std::min<uchar>(v, uchar(-v));
}

// The filtered byte of each filter type, a being the byte to the left, b above, c above-left.
template <int Type>
inline uchar filtered(int x, int a, int b, int c)
{
    if constexpr (Type == 0)
        return uchar(x);
    else if constexpr (Type == 1)
        return uchar(x - a);
    else if constexpr (Type == 2)
        return uchar(x - b);
    else if constexpr (Type == 3)
        return uchar(x - ((a + b) >> 1));
    else
        return uchar(x - paeth(a, b, c));
}

// Sum of the costs of a row under one filter; prior is a row of zeros for the
// first row. Stops early once the sum reaches bound, as that filter has lost.
template <int Type>
unsigned filterCost(const uchar* row, const uchar* prior, qsizetype length, int bpp, unsigned bound)
{
    constexpr qsizetype kChunk = 512;
    unsigned sum = 0;
    for (qsizetype i = 0; i < bpp; ++i)
        sum += cost(filtered<Type>(row[i], 0, prior[i], 0));
    for (qsizetype start = bpp; start < length && sum < bound; start += kChunk) {
        const qsizetype end = std::min(length, start + kChunk);
        unsigned part = 0;
        for (qsizetype i = start; i < end; ++i)
            part += cost(filtered<Type>(row[i], row[i - bpp], prior[i], prior[i - bpp]));
        sum += part;
    }
    return sum;
}

template <int Type>
void applyFilter(const uchar* row, const uchar* prior, qsizetype length, int bpp, uchar* out)
{
    for (qsizetype i = 0; i < bpp; ++i)
        out[i] = filtered<Type>(row[i], 0, prior[i], 0);
    for (qsizetype i = bpp; i < length; ++i)
        out[i] = filtered<Type>(row[i], row[i - bpp], prior[i], prior[i - bpp]);
}

// Writes the filter byte and the filtered row to out, choosing the filter with
// the smallest cost (on a tie the earlier filter, as libpng does).
void filterRow(const uchar* row, const uchar* prior, qsizetype length, int bpp, uchar* out)
{
    unsigned bestSum = filterCost<0>(row, prior, length, bpp, ~0u);
    int best = 0;
    const auto consider = [&](int type, unsigned sum) {
        if (sum < bestSum) {
            bestSum = sum;
            best = type;
        }
    };
    consider(1, filterCost<1>(row, prior, length, bpp, bestSum));
    consider(2, filterCost<2>(row, prior, length, bpp, bestSum));
    consider(3, filterCost<3>(row, prior, length, bpp, bestSum));
    consider(4, filterCost<4>(row, prior, length, bpp, bestSum));
    out[0] = uchar(best);
    switch (best) {
    case 0:
        std::memcpy(out + 1, row, size_t(length));
        break;
    case 1:
        applyFilter<1>(row, prior, length, bpp, out + 1);
        break;
    case 2:
        applyFilter<2>(row, prior, length, bpp, out + 1);
        break;
    case 3:
        applyFilter<3>(row, prior, length, bpp, out + 1);
        break;
    default:
        applyFilter<4>(row, prior, length, bpp, out + 1);
        break;
    }
}

} // namespace

bool PNGEncoder::canEncode(const QImage& image)
{
    if (image.isNull() || !image.textKeys().isEmpty() || image.colorSpace().isValid())
        return false;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

QByteArray PNGEncoder::encode(const QImage& source)
{
    if (!canEncode(source))
        return {};
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source.convertToFormat(QImage::Format_ARGB32)
                             : source;
    const ColorType type = colorTypeOf(image.format());
    const int bpp = channelsOf(type);
    const int width = image.width();
    const int height = image.height();
    const qsizetype rowBytes = qsizetype(width) * bpp;
    const qsizetype stride = rowBytes + 1;

    QByteArray filtered(stride * height, Qt::Uninitialized);
    auto* filteredData = reinterpret_cast<uchar*>(filtered.data());
    const int jobs = (height + kRowsPerJob - 1) / kRowsPerJob;
    std::atomic<bool> outOfMemory{false};
    GParallelDeflate::forEachJob(jobs, [&](int job) {
        const int top = job * kRowsPerJob;
        const int bottom = std::min(height, top + kRowsPerJob);
        std::unique_ptr<uchar[]> rows(new (std::nothrow) uchar[size_t(rowBytes) * 2]());
        if (!rows) {
            outOfMemory = true;
            return;
        }
        uchar* current = rows.get();
        uchar* prior = current + rowBytes;
        // The row above the first is zeros.
        if (top > 0)
            packRow(image, top - 1, type, prior);
        for (int y = top; y < bottom; ++y) {
            packRow(image, y, type, current);
            filterRow(current, prior, rowBytes, bpp, filteredData + stride * y);
            std::swap(current, prior);
        }
    });
    if (outOfMemory)
        throw std::bad_alloc();
    const QByteArray deflated = GParallelDeflate::zlibCompress(filtered.constData(), filtered.size(),
                                                               GParallelDeflate::kDefaultLevel,
                                                               GParallelDeflate::kFilteredStrategy);
    filtered = QByteArray();

    QByteArray out;
    out.reserve(deflated.size() + deflated.size() / kIdatBytes * 12 + 128);
    out.append("\x89PNG\r\n\x1a\n", 8);
    char header[13];
    qToBigEndian(quint32(width), header);
    qToBigEndian(quint32(height), header + 4);
    header[8] = 8;
    header[9] = char(type);
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // not interlaced
    appendChunk(out, "IHDR", header, sizeof header);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        char density[9];
        qToBigEndian(quint32(std::max(0, image.dotsPerMeterX())), density);
        qToBigEndian(quint32(std::max(0, image.dotsPerMeterY())), density + 4);
        density[8] = 1; // per metre
        appendChunk(out, "pHYs", density, sizeof density);
    }
    for (qsizetype at = 0; at < deflated.size(); at += kIdatBytes)
        appendChunk(out, "IDAT", deflated.constData() + at, std::min(kIdatBytes, deflated.size() - at));
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

bool PNGEncoder::save(const QImage& image, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (canEncode(image)) {
        QByteArray bytes;
        try {
            bytes = encode(image);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (file.write(bytes) != bytes.size())
            return false;
    } else {
        QImageWriter writer(&file, "PNG");
        if (!writer.write(image))
            return false;
    }
    return file.commit();
}

} // namespace QtUniversalImageLoader
