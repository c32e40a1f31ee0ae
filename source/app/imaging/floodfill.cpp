#include "imaging/floodfill.h"

#include <QRect>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The fill reads the image's own 32-bit pixels and writes straight into the
// mask it returns: no channel split, no fill matrix, no conversion passes. The
// mask doubles as the record of visited pixels, so only what the region reaches
// is read. The result is the same as a 4-connected fixed-range fill of the
// colour channels followed by dropping the transparent pixels.

namespace {

// The image's pixels as 32-bit words, and where alpha sits in a word. The 32-bit
// formats are read in place; the others are converted once.
QImage pixelWords(const QImage& image, quint32& alphaMask)
{
    alphaMask = 0xff000000u;
    switch (image.format()) {
    case QImage::Format_RGBA8888:
        // Bytes R, G, B, A in memory.
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
            alphaMask = 0x000000ffu;
        return image;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(QImage::Format_ARGB32);
    }
}

// Span fill after A. R. Smith: each popped span of a row is widened to the
// left, then walked to the right, and the runs found are pushed for the rows
// above and below; overhangs are pushed back toward the row they came from.
class RegionFill
{
public:
    RegionFill(const QImage& words, quint32 alphaMask, quint32 seedColour, int tolerance, float* out,
               float background)
        : mBits(words.constBits()),
          mBytesPerLine(words.bytesPerLine()),
          mWidth(words.width()),
          mHeight(words.height()),
          mAlphaMask(alphaMask),
          mSeed(seedColour),
          mTolerance(tolerance),
          mOut(out),
          mBackground(background),
          mForeground(1.0f - background)
    {
        // The alpha byte gets a tolerance of 255: it never limits the growth.
        const quint32 toleranceBytes = (quint32(tolerance) * 0x01010101u & ~alphaMask) | alphaMask;
#if defined(__SSE2__)
        mSeedV = _mm_set1_epi32(int(seedColour));
        mToleranceV = _mm_set1_epi32(int(toleranceBytes));
        mAlphaV = _mm_set1_epi32(int(alphaMask));
        mBackgroundV = _mm_castps_si128(_mm_set1_ps(mBackground));
        mForegroundV = _mm_set1_ps(mForeground);
#else
        Q_UNUSED(toleranceBytes);
#endif
        for (int shift = 0, n = 0; shift < 32; shift += 8) {
            if (((alphaMask >> shift) & 0xffu) == 0)
                mColourShifts[n++] = shift;
        }
    }

    void run(int seedX, int seedY)
    {
        struct Span
        {
            int x1;
            int x2;
            int y;
            int dy;
        };
        std::vector<Span> stack;
        stack.reserve(1024);
        stack.push_back({seedX, seedX, seedY, 1});
        stack.push_back({seedX, seedX, seedY - 1, -1});
        while (!stack.empty()) {
            const Span s = stack.back();
            stack.pop_back();
            if (s.y < 0 || s.y >= mHeight)
                continue;
            const int y = s.y;
            const int dy = s.dy;
            const int x2 = s.x2;
            int x1 = s.x1;
            int x = x1;
            if (inside(row(y)[x], outRow(y)[x])) {
                x = claimLeft(y, x1);
                if (x < x1)
                    stack.push_back({x, x1 - 1, y - dy, -dy});
            }
            while (x1 <= x2) {
                x1 = claimRight(y, x1);
                if (x1 > x)
                    stack.push_back({x, x1 - 1, y + dy, dy});
                if (x1 - 1 > x2)
                    stack.push_back({x2 + 1, x1 - 1, y - dy, -dy});
                x1 = skipRight(y, x1 + 1, x2);
                x = x1;
            }
        }
    }

    // Transparent pixels steer the growth but are no part of the result.
    void dropTransparent()
    {
        if (mTransparentCount == 0)
            return;
        for (int y = mTransparentArea.top(); y <= mTransparentArea.bottom(); ++y) {
            const quint32* px = row(y);
            float* o = outRow(y);
            for (int x = mTransparentArea.left(); x <= mTransparentArea.right(); ++x) {
                if (o[x] == mForeground && (px[x] & mAlphaMask) == 0)
                    o[x] = mBackground;
            }
        }
    }

    qsizetype opaqueCount() const { return mRegionCount - mTransparentCount; }

private:
    const quint32* row(int y) const { return reinterpret_cast<const quint32*>(mBits + qsizetype(y) * mBytesPerLine); }
    float* outRow(int y) const { return mOut + qsizetype(y) * mWidth; }

    bool similar(quint32 p) const
    {
        for (const int shift : mColourShifts) {
            const int d = int((p >> shift) & 0xffu) - int((mSeed >> shift) & 0xffu);
            if (d > mTolerance || d < -mTolerance)
                return false;
        }
        return true;
    }
    bool inside(quint32 p, float o) const { return o == mBackground && similar(p); }
    bool transparent(quint32 p) const { return (p & mAlphaMask) == 0; }

#if defined(__SSE2__)
    // Bit i set when pixel i of the four is similar and not yet visited.
    unsigned insideMask4(const quint32* px, const float* o) const
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i diff = _mm_or_si128(_mm_subs_epu8(p, mSeedV), _mm_subs_epu8(mSeedV, p));
        const __m128i zero = _mm_setzero_si128();
        const __m128i within = _mm_cmpeq_epi32(_mm_subs_epu8(diff, mToleranceV), zero);
        const __m128i fresh = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o)), mBackgroundV);
        return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(within, fresh))));
    }
    int transparentCount4(const quint32* px) const
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(p, mAlphaV), _mm_setzero_si128());
        return std::popcount(unsigned(_mm_movemask_ps(_mm_castsi128_ps(clear))));
    }
#endif

    // Claims the run of inside pixels that starts at x; returns its end.
    int claimRight(int y, int x)
    {
        const quint32* px = row(y);
        float* o = outRow(y);
        const int start = x;
        int clear = 0;
#if defined(__SSE2__)
        for (; x + 4 <= mWidth; x += 4) {
            if (insideMask4(px + x, o + x) != 0xfu)
                break;
            _mm_storeu_ps(o + x, mForegroundV);
            clear += transparentCount4(px + x);
        }
#endif
        for (; x < mWidth && inside(px[x], o[x]); ++x) {
            o[x] = mForeground;
            clear += transparent(px[x]);
        }
        note(y, start, x, clear);
        return x;
    }

    // Claims the run of inside pixels that ends just before x; returns its start.
    int claimLeft(int y, int x)
    {
        const quint32* px = row(y);
        float* o = outRow(y);
        const int end = x;
        int clear = 0;
#if defined(__SSE2__)
        for (; x >= 4; x -= 4) {
            if (insideMask4(px + x - 4, o + x - 4) != 0xfu)
                break;
            _mm_storeu_ps(o + x - 4, mForegroundV);
            clear += transparentCount4(px + x - 4);
        }
#endif
        for (; x > 0 && inside(px[x - 1], o[x - 1]); --x) {
            o[x - 1] = mForeground;
            clear += transparent(px[x - 1]);
        }
        note(y, x, end, clear);
        return x;
    }

    // The first inside pixel from x on, or limit (x itself when it is past limit).
    int skipRight(int y, int x, int limit) const
    {
        const quint32* px = row(y);
        const float* o = outRow(y);
#if defined(__SSE2__)
        for (; x + 4 <= limit; x += 4) {
            if (const unsigned m = insideMask4(px + x, o + x))
                return x + std::countr_zero(m);
        }
#endif
        for (; x < limit; ++x) {
            if (inside(px[x], o[x]))
                return x;
        }
        return x;
    }

    void note(int y, int from, int to, int clear)
    {
        mRegionCount += to - from;
        if (clear > 0) {
            mTransparentCount += clear;
            mTransparentArea |= QRect(from, y, to - from, 1);
        }
    }

    const uchar* mBits;
    qsizetype mBytesPerLine;
    int mWidth;
    int mHeight;
    quint32 mAlphaMask;
    quint32 mSeed;
    int mTolerance;
    int mColourShifts[3] = {};
    float* mOut;
    float mBackground;
    float mForeground;
#if defined(__SSE2__)
    __m128i mSeedV;
    __m128i mToleranceV;
    __m128i mAlphaV;
    __m128i mBackgroundV;
    __m128 mForegroundV;
#endif

    qsizetype mRegionCount = 0;
    qsizetype mTransparentCount = 0;
    QRect mTransparentArea;
};

} // namespace

FloatImage FloodFill::floodFillMask(const QImage& image, const QPoint& seed, int tolerance, bool invert)
{
    qsizetype selected = 0;
    return floodFillMask(image, seed, tolerance, invert, selected);
}

FloatImage FloodFill::floodFillMask(const QImage& image, const QPoint& seed, int tolerance, bool invert,
                                    qsizetype& selectedCount)
{
    quint32 alphaMask = 0;
    const QImage words = pixelWords(image, alphaMask);
    const qsizetype total = qsizetype(words.width()) * words.height();
    const float background = invert ? 1.0f : 0.0f;
    FloatImage mask(words.width(), words.height(), background);
    selectedCount = invert ? total : 0;
    if (total == 0 || !words.rect().contains(seed))
        return mask;

    const quint32 seedColour = reinterpret_cast<const quint32*>(words.constScanLine(seed.y()))[seed.x()];
    RegionFill fill(words, alphaMask, seedColour, std::clamp(tolerance, 0, 255), mask.data(), background);
    fill.run(seed.x(), seed.y());
    fill.dropTransparent();
    selectedCount = invert ? total - fill.opaqueCount() : fill.opaqueCount();
    return mask;
}
