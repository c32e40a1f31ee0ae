#include "imageio/plugins/webp/webpencoders.h"

#include <webp/encode.h>

namespace {

size_t encode(const uint8_t* pixels, int width, int height, int stride, bool alpha, bool lossless, float quality,
              uint8_t** output)
{
    if (!output)
        return 0;
    *output = nullptr;
    WebPConfig config;
    if (!WebPConfigInit(&config) || !WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, lossless ? 100.f : quality))
        return 0;
    config.lossless = lossless ? 1 : 0;
    config.exact = 1;

    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return 0;
    picture.use_argb = lossless ? 1 : 0;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;

    const int imported = alpha ? WebPPictureImportRGBA(&picture, pixels, stride)
                               : WebPPictureImportRGB(&picture, pixels, stride);
    const int encoded = imported && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    if (!encoded) {
        WebPMemoryWriterClear(&writer);
        return 0;
    }
    *output = writer.mem;
    return writer.size;
}

} // namespace

size_t WebPEncodeRGB_BRQ(const uint8_t* rgb, int width, int height, int stride, float quality, uint8_t** output)
{
    return encode(rgb, width, height, stride, false, false, quality, output);
}

size_t WebPEncodeRGBA_BRQ(const uint8_t* rgba, int width, int height, int stride, float quality, uint8_t** output)
{
    return encode(rgba, width, height, stride, true, false, quality, output);
}

size_t WebPEncodeLosslessRGB_BRQ(const uint8_t* rgb, int width, int height, int stride, uint8_t** output)
{
    return encode(rgb, width, height, stride, false, true, 100.f, output);
}

size_t WebPEncodeLosslessRGBA_BRQ(const uint8_t* rgba, int width, int height, int stride, uint8_t** output)
{
    return encode(rgba, width, height, stride, true, true, 100.f, output);
}
