#pragma once

#include <QString>

#include <cstdint>

namespace QtUniversalImageLoader {

// Pixel formats a texture writer can produce.
enum class PixelFormat : int32_t {
    RGBA8888 = 0,
    BGRA8888 = 1,
    RGB888 = 2,
    RGB565 = 3,
    RGBA4444 = 4,
    RGBA5551 = 5,
    A8 = 6,
    LA88 = 7,
    ETC1 = 8,
    ETC2_RGB = 9,
    ETC2_RGBA = 10,
    ASTC_4x4 = 11,
    ASTC_5x4 = 12,
    ASTC_5x5 = 13,
    ASTC_6x5 = 14,
    ASTC_6x6 = 15,
    ASTC_8x5 = 16,
    ASTC_8x6 = 17,
    ASTC_8x8 = 18,
    ASTC_10x5 = 19,
    ASTC_10x6 = 20,
    ASTC_10x8 = 21,
    ASTC_10x10 = 22,
    ASTC_12x10 = 23,
    ASTC_12x12 = 24,
    BASIS_ETC1S = 25,
    BASIS_UASTC = 26,
    PVRTC1_2BPP_RGB = 27,
    PVRTC1_2BPP_RGBA = 28,
    PVRTC1_4BPP_RGB = 29,
    PVRTC1_4BPP_RGBA = 30,
    PVRTC2_2BPP = 31,
    PVRTC2_4BPP = 32,
    DXT1 = 33,
    DXT5 = 34
};

// How a texture's pixels are interpreted by OpenGL.
enum class PixelFormatOpenGL : int32_t {
    RGBA8UI = 0,
    RGBA8 = 1,
    SRGB8_ALPHA8 = 2
};

// Options of a read; the same record goes to every plug-in.
struct ReadOptions
{
    QString encryptionKey;
};

// Options of a write; each plug-in reads the fields that concern its format.
struct WriteOptions
{
    QString encryptionKey;
    uint32_t quality = 100;
    uint8_t flipVertically = false;
    uint8_t premultipliedAlpha = false;
    PixelFormat pixelFormat = PixelFormat::RGBA8888;
    PixelFormatOpenGL pixelFormatOpenGL = PixelFormatOpenGL::SRGB8_ALPHA8;
    int32_t pngOptimizationLevel = 0;
};

// What a read found out about the file besides the pixels.
struct FileDetails
{
    int32_t reserved = 0;
    QString fileFormat;
};

} // namespace QtUniversalImageLoader
