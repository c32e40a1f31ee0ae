#include "imaging/floodfill.h"

#include <QList>
#include <QRect>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

// The fill reads the image's own 32-bit pixels, keeps the visited pixels in a
// bitmap small enough to stay in cache, and writes the mask in one streaming
// pass at the end: no channel split, no fill matrix, no conversion passes, and
// only what the region reaches is read. The result is the same as a
// 4-connected fixed-range fill of the colour channels followed by dropping the
// transparent pixels.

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

// A fresh mask for the fill to write over. At sprite sizes most of its cost is
// page faults; huge pages cut their number 512-fold where the system offers them.
FloatImage freshMask(int width, int height)
{
    const qsizetype count = qsizetype(width) * height;
    QList<float> samples;
    samples.reserve(count);
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr kHugePage = quintptr(2) << 20;
    const quintptr begin = (reinterpret_cast<quintptr>(samples.data()) + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr end = (reinterpret_cast<quintptr>(samples.data() + count)) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), size_t(end - begin), MADV_HUGEPAGE);
#endif
    samples.resize(count);
    return FloatImage(width, height, samples);
}

constexpr int kBitsIn4[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// One bit a pixel, rows padded so that eight bytes can be read from any pixel's
// byte. Reused between fills of a thread: a fresh allocation of this size costs
// more in page faults than the fill reads.
class VisitedBits
{
public:
    VisitedBits(int width, int height)
        : mStride(qsizetype((width + 7) / 8 + 8)), mBytes(storage())
    {
        mBytes.assign(size_t(mStride * height), 0);
    }
    ~VisitedBits()
    {
        // Keep what a large sprite needs, not what a huge one did.
        if (mBytes.capacity() > kKeptBytes)
            std::vector<uchar>().swap(mBytes);
    }
    VisitedBits(const VisitedBits&) = delete;
    VisitedBits& operator=(const VisitedBits&) = delete;

    uchar* row(int y) { return mBytes.data() + y * mStride; }

    static bool test(const uchar* row, int x) { return (row[x >> 3] >> (x & 7)) & 1u; }
    // Bits x to x + 3.
    static unsigned test4(const uchar* row, int x)
    {
        return unsigned(qFromLittleEndian<quint64>(row + (x >> 3)) >> (x & 7)) & 0xfu;
    }
    static void clear(uchar* row, int x) { row[x >> 3] &= uchar(~(1u << (x & 7))); }
    // Bits from to to - 1.
    static void set(uchar* row, int from, int to)
    {
        if (from >= to)
            return;
        const int first = from >> 3;
        const int last = (to - 1) >> 3;
        const uchar head = uchar(0xffu << (from & 7));
        const uchar tail = uchar(0xffu >> (7 - ((to - 1) & 7)));
        if (first == last) {
            row[first] |= head & tail;
            return;
        }
        row[first] |= head;
        std::memset(row + first + 1, 0xff, size_t(last - first - 1));
        row[last] |= tail;
    }

private:
    static constexpr size_t kKeptBytes = size_t(4) << 20;
    static std::vector<uchar>& storage()
    {
        thread_local std::vector<uchar> bytes;
        return bytes;
    }

    qsizetype mStride;
    std::vector<uchar>& mBytes;
};

// Span fill after A. R. Smith: each popped span of a row is widened to the
// left, then walked to the right, and the runs found are pushed for the rows
// above and below; overhangs are pushed back toward the row they came from.
class RegionFill
{
public:
    RegionFill(const QImage& words, quint32 alphaMask, quint32 seedColour, int tolerance)
        : mBits(words.constBits()),
          mBytesPerLine(words.bytesPerLine()),
          mWidth(words.width()),
          mHeight(words.height()),
          mAlphaMask(alphaMask),
          mSeed(seedColour),
          mTolerance(tolerance),
          mVisited(words.width(), words.height())
    {
#if defined(__SSE2__)
        // The alpha byte gets a tolerance of 255: it never limits the growth.
        const quint32 toleranceBytes = (quint32(tolerance) * 0x01010101u & ~alphaMask) | alphaMask;
        mSeedV = _mm_set1_epi32(int(seedColour));
        mToleranceV = _mm_set1_epi32(int(toleranceBytes));
        mAlphaV = _mm_set1_epi32(int(alphaMask));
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
            if (inside(row(y), mVisited.row(y), x)) {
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
        // Transparent pixels steer the growth but are no part of the result.
        for (int y = mTransparentArea.top(); y <= mTransparentArea.bottom(); ++y) {
            const quint32* px = row(y);
            uchar* visited = mVisited.row(y);
            for (int x = mTransparentArea.left(); x <= mTransparentArea.right(); ++x) {
                if (transparent(px[x]))
                    VisitedBits::clear(visited, x);
            }
        }
    }

    // Every sample of out: foreground for the selected pixels, background for the rest.
    void write(float* out, float foreground, float background)
    {
#if defined(__SSE2__)
        // The four samples for each combination of four bits.
        __m128 quads[16];
        for (unsigned bits = 0; bits < 16; ++bits) {
            quads[bits] = _mm_setr_ps(bits & 1u ? foreground : background, bits & 2u ? foreground : background,
                                      bits & 4u ? foreground : background, bits & 8u ? foreground : background);
        }
#endif
        for (int y = 0; y < mHeight; ++y) {
            float* o = out + qsizetype(y) * mWidth;
            if (y < mTop || y > mBottom) {
                std::fill(o, o + mWidth, background);
                continue;
            }
            const uchar* visited = mVisited.row(y);
            int x = 0;
#if defined(__SSE2__)
            // Streaming stores: the mask is far larger than the cache and is not read back here.
            for (; x < mWidth && (reinterpret_cast<quintptr>(o + x) & 15u) != 0; ++x)
                o[x] = VisitedBits::test(visited, x) ? foreground : background;
            for (; x + 4 <= mWidth; x += 4)
                _mm_stream_ps(o + x, quads[VisitedBits::test4(visited, x)]);
#endif
            for (; x < mWidth; ++x)
                o[x] = VisitedBits::test(visited, x) ? foreground : background;
        }
#if defined(__SSE2__)
        _mm_sfence();
#endif
    }

    qsizetype opaqueCount() const { return mRegionCount - mTransparentCount; }

private:
    const quint32* row(int y) const { return reinterpret_cast<const quint32*>(mBits + qsizetype(y) * mBytesPerLine); }

    bool similar(quint32 p) const
    {
        for (const int shift : mColourShifts) {
            const int d = int((p >> shift) & 0xffu) - int((mSeed >> shift) & 0xffu);
            if (d > mTolerance || d < -mTolerance)
                return false;
        }
        return true;
    }
    bool inside(const quint32* px, const uchar* visited, int x) const
    {
        return !VisitedBits::test(visited, x) && similar(px[x]);
    }
    bool transparent(quint32 p) const { return (p & mAlphaMask) == 0; }

#if defined(__SSE2__)
    // Bit i set when pixel x + i is similar and not yet visited.
    unsigned insideMask4(const quint32* px, const uchar* visited, int x) const
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
        const __m128i diff = _mm_or_si128(_mm_subs_epu8(p, mSeedV), _mm_subs_epu8(mSeedV, p));
        const __m128i within = _mm_cmpeq_epi32(_mm_subs_epu8(diff, mToleranceV), _mm_setzero_si128());
        return unsigned(_mm_movemask_ps(_mm_castsi128_ps(within))) & ~VisitedBits::test4(visited, x) & 0xfu;
    }
    int transparentCount4(const quint32* px) const
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(p, mAlphaV), _mm_setzero_si128());
        return kBitsIn4[_mm_movemask_ps(_mm_castsi128_ps(clear))];
    }
#endif

    // Claims the run of inside pixels that starts at x; returns its end.
    int claimRight(int y, int x)
    {
        const quint32* px = row(y);
        uchar* visited = mVisited.row(y);
        const int start = x;
        int clear = 0;
#if defined(__SSE2__)
        for (; x + 4 <= mWidth && insideMask4(px, visited, x) == 0xfu; x += 4)
            clear += transparentCount4(px + x);
#endif
        for (; x < mWidth && inside(px, visited, x); ++x)
            clear += transparent(px[x]);
        claim(y, start, x, clear);
        return x;
    }

    // Claims the run of inside pixels that ends just before x; returns its start.
    int claimLeft(int y, int x)
    {
        const quint32* px = row(y);
        uchar* visited = mVisited.row(y);
        const int end = x;
        int clear = 0;
#if defined(__SSE2__)
        for (; x >= 4 && insideMask4(px, visited, x - 4) == 0xfu; x -= 4)
            clear += transparentCount4(px + x - 4);
#endif
        for (; x > 0 && inside(px, visited, x - 1); --x)
            clear += transparent(px[x - 1]);
        claim(y, x, end, clear);
        return x;
    }

    // The first inside pixel from x on, or limit (x itself when it is past limit).
    int skipRight(int y, int x, int limit)
    {
        const quint32* px = row(y);
        const uchar* visited = mVisited.row(y);
#if defined(__SSE2__)
        for (; x + 4 <= limit; x += 4) {
            if (const unsigned m = insideMask4(px, visited, x))
                return x + (m & 1u ? 0 : m & 2u ? 1 : m & 4u ? 2 : 3);
        }
#endif
        for (; x < limit; ++x) {
            if (inside(px, visited, x))
                return x;
        }
        return x;
    }

    void claim(int y, int from, int to, int clear)
    {
        if (from >= to)
            return;
        VisitedBits::set(mVisited.row(y), from, to);
        mRegionCount += to - from;
        mTop = std::min(mTop, y);
        mBottom = std::max(mBottom, y);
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
    VisitedBits mVisited;
#if defined(__SSE2__)
    __m128i mSeedV;
    __m128i mToleranceV;
    __m128i mAlphaV;
#endif

    qsizetype mRegionCount = 0;
    qsizetype mTransparentCount = 0;
    int mTop = std::numeric_limits<int>::max();
    int mBottom = -1;
    QRect mTransparentArea;
};

} // namespace

FloatImage FloodFill::floodFillMask(const QImage& image, const QPoint& seed, int tolerance, bool invert)
{
    FloatImage mask;
    floodFillMaskInto(image, seed, tolerance, invert, mask);
    return mask;
}

qsizetype FloodFill::floodFillMaskInto(const QImage& image, const QPoint& seed, int tolerance, bool invert,
                                       FloatImage& target)
{
    quint32 alphaMask = 0;
    const QImage words = pixelWords(image, alphaMask);
    const qsizetype total = qsizetype(words.width()) * words.height();
    const float background = invert ? 1.0f : 0.0f;
    if (total == 0 || !words.rect().contains(seed)) {
        target = FloatImage(words.width(), words.height(), background);
        return invert ? total : 0;
    }
    if (target.size() != words.size() || !target.isDetached())
        target = freshMask(words.width(), words.height());

    const quint32 seedColour = reinterpret_cast<const quint32*>(words.constScanLine(seed.y()))[seed.x()];
    RegionFill fill(words, alphaMask, seedColour, std::clamp(tolerance, 0, 255));
    fill.run(seed.x(), seed.y());
    fill.write(target.data(), 1.0f - background, background);
    return invert ? total - fill.opaqueCount() : fill.opaqueCount();
}
