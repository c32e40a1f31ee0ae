#pragma once

#include <cstddef>
#include <cstdint>

// libwebp's one-call encoders, except that they keep the RGB values under fully
// transparent pixels (and the lossless ones encode at effort 100). Each returns
// the size of the encoded data, which *output receives (free it with free());
// 0 and a null *output on failure.
size_t WebPEncodeRGB_BRQ(const uint8_t* rgb, int width, int height, int stride, float quality, uint8_t** output);
size_t WebPEncodeRGBA_BRQ(const uint8_t* rgba, int width, int height, int stride, float quality, uint8_t** output);
size_t WebPEncodeLosslessRGB_BRQ(const uint8_t* rgb, int width, int height, int stride, uint8_t** output);
size_t WebPEncodeLosslessRGBA_BRQ(const uint8_t* rgba, int width, int height, int stride, uint8_t** output);
