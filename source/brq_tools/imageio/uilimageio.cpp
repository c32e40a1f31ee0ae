#include "imageio/uilimageio.h"

#include "imageio/imageallocationlimit.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <memory>

#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace QtUniversalImageLoader {

namespace {

struct StbFree
{
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
using StbPixels = std::unique_ptr<stbi_uc, StbFree>;

bool isPsd(const QByteArray& data)
{
    return data.startsWith("8BPS");
}

// Checks what the header announces before stb allocates the pixels.
bool announcedSize(const QByteArray& data, const QString& fileName, int& width, int& height)
{
    int components = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(data.constData()), int(data.size()), &width, &height,
                               &components))
        return false;
    ImageAllocationLimit::check(fileName, width, height, 4);
    return true;
}

UilImage* fromRgba(const stbi_uc* rgba, int width, int height, bool alpha)
{
    auto image = std::make_unique<UilImage>();
    if (!image->allocate(unsigned(width), unsigned(height), 1))
        return nullptr;
    image->setFormat(alpha ? UilImage::Format::ARGB : UilImage::Format::RGB);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = rgba + 4 * i;
        image->pixel(i) = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return image.release();
}

StbPixels decode(const QByteArray& data, int& width, int& height, int& components)
{
    return StbPixels(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.constData()), int(data.size()),
                                           &width, &height, &components, 4));
}

// PSD layout offsets (version 1).
constexpr int kPsdHeaderSize = 26;
constexpr int kPsdChannelsOffset = 12;
constexpr int kPsdHeightOffset = 14;
constexpr int kPsdWidthOffset = 18;
constexpr int kPsdDepthOffset = 22;

// A PSD holding only the channels [first, first + count) of the composite image
// of `data`, so that stb reads colour and alpha separately and never applies
// its own matte removal (which wraps negative values). Empty when the file's
// layout does not hold together.
QByteArray psdChannelView(const QByteArray& data, int first, int count)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    if (size < kPsdHeaderSize + 12 + 2)
        return {};
    const int channels = qFromBigEndian<quint16>(bytes + kPsdChannelsOffset);
    const qint64 height = qFromBigEndian<quint32>(bytes + kPsdHeightOffset);
    const qint64 width = qFromBigEndian<quint32>(bytes + kPsdWidthOffset);
    const int depth = qFromBigEndian<quint16>(bytes + kPsdDepthOffset);
    if (first + count > channels || (depth != 8 && depth != 16))
        return {};

    qint64 pos = kPsdHeaderSize;
    for (int section = 0; section < 3; ++section) {
        if (pos + 4 > size)
            return {};
        pos += 4 + qint64(qFromBigEndian<quint32>(bytes + pos));
    }
    if (pos + 2 > size)
        return {};
    const int compression = qFromBigEndian<quint16>(bytes + pos);
    pos += 2;

    QByteArray view(reinterpret_cast<const char*>(bytes), kPsdHeaderSize);
    qToBigEndian<quint16>(quint16(count), view.data() + kPsdChannelsOffset);
    view.append(QByteArray(12, '\0')); // empty mode data, resources and layers
    view.append(reinterpret_cast<const char*>(bytes + pos - 2), 2);

    auto appendRange = [&](qint64 from, qint64 length) {
        from = qBound<qint64>(0, from, size);
        length = qBound<qint64>(0, length, size - from);
        view.append(reinterpret_cast<const char*>(bytes + from), length);
    };

    if (compression == 0) {
        const qint64 plane = width * height * (depth / 8);
        appendRange(pos + plane * first, plane * count);
    } else if (compression == 1) {
        // One big-endian 16-bit byte count per row and channel, then the packed rows.
        const qint64 tableSize = qint64(channels) * height * 2;
        if (pos + tableSize > size)
            return {};
        qint64 skipped = 0;
        qint64 taken = 0;
        for (qint64 row = 0; row < qint64(channels) * height; ++row) {
            const quint16 rowBytes = qFromBigEndian<quint16>(bytes + pos + 2 * row);
            const int channel = int(row / height);
            if (channel < first)
                skipped += rowBytes;
            else if (channel < first + count)
                taken += rowBytes;
        }
        appendRange(pos + first * height * 2, count * height * 2);
        appendRange(pos + tableSize + skipped, taken);
    } else {
        return {};
    }
    return view;
}

void writeToDevice(void* context, void* data, int size)
{
    auto* state = static_cast<std::pair<QIODevice*, bool>*>(context);
    if (state->second && state->first->write(static_cast<const char*>(data), size) != size)
        state->second = false;
}

} // namespace

UilImage* UilImageIO::loadTGA(const QByteArray& data, const QString& fileName)
{
    if (isPsd(data))
        return nullptr;
    int width = 0;
    int height = 0;
    if (!announcedSize(data, fileName, width, height))
        return nullptr;
    int components = 0;
    StbPixels pixels = decode(data, width, height, components);
    if (!pixels)
        return nullptr;
    return fromRgba(pixels.get(), width, height, components == 4 || components == 2);
}

UilImage* UilImageIO::loadPSD(const QByteArray& data, const QString& fileName)
{
    if (!isPsd(data))
        return nullptr;
    int width = 0;
    int height = 0;
    if (!announcedSize(data, fileName, width, height))
        return nullptr;
    const int channels = qFromBigEndian<quint16>(data.constData() + kPsdChannelsOffset);
    int components = 0;
    if (channels < 4) {
        StbPixels pixels = decode(data, width, height, components);
        return pixels ? fromRgba(pixels.get(), width, height, false) : nullptr;
    }

    const QByteArray colourView = psdChannelView(data, 0, 3);
    const QByteArray alphaView = psdChannelView(data, 3, 1);
    if (colourView.isEmpty() || alphaView.isEmpty())
        return nullptr;
    StbPixels colour = decode(colourView, width, height, components);
    if (!colour)
        return nullptr;
    int alphaWidth = 0;
    int alphaHeight = 0;
    StbPixels alpha = decode(alphaView, alphaWidth, alphaHeight, components);
    if (!alpha || alphaWidth != width || alphaHeight != height)
        return nullptr;
    // The alpha channel came back as the red channel of its own view.
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
        colour.get()[4 * i + 3] = alpha.get()[4 * i];
    return fromRgba(colour.get(), width, height, true);
}

bool UilImageIO::saveTGA(QIODevice* device, const UilImage* image)
{
    const bool alpha = image->format() == UilImage::Format::ARGB;
    const int components = alpha ? 4 : 3;
    const size_t count = size_t(image->width()) * image->height();
    if (count == 0)
        return false;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(count * components);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = image->pixel(i);
        uint8_t* p = bytes.data() + i * components;
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
        if (alpha)
            p[3] = uint8_t(c >> 24);
    }
    // Uncompressed, as other tools (Qt's own TGA reader among them) expect.
    stbi_write_tga_with_rle = 0;
    std::pair<QIODevice*, bool> state(device, true);
    const int ok = stbi_write_tga_to_func(writeToDevice, &state, int(image->width()), int(image->height()), components,
                                          bytes.data());
    return ok != 0 && state.second;
}

} // namespace QtUniversalImageLoader
