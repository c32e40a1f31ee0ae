#include "imaging/normalmapper.h"

#include "base/error.h"
#include "imaging/freshpixels.h"
#include "imaging/imagecover.h"
#include "imaging/parallelrows.h"
#include "imaging/slopemath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define LUMARETTO_SSE2 1
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

using Pixel = AngleImage::Pixel;

namespace {

// How many rows ahead short runs of rows are asked for.
constexpr int kPrefetchRows = 6;

} // namespace

namespace {

constexpr float slopeScale = 1.0f / 256.0f;

QRect clipped(const QRect& rect, const QRect& whole)
{
    return rect.isNull() ? whole : rect & whole;
}

float sobelSlopeX(float sLeft, float sRight)
{
    return (sLeft - sRight) / 8.0f;
}

// Splits field columns first to last of a row into runs, each passed to
// run(first, last, level): level where the Sobel stencil reads nothing but
// flat samples of one finite value, so the slopes there are 0.
template <class Run>
void forFlatStretches(int first, int last, int width, std::span<const Blur::Flat> flat, Run&& run)
{
    // Shorter ones cost more to split off than they save.
    constexpr int minLevel = 16;
    int x = first;
    for (const Blur::Flat& f : flat) {
        // Columns outside the row repeat the edge: an edge column reads only its side.
        const int from = std::max(f.from == 0 ? 0 : f.from + 1, x);
        const int to = std::min(f.to == width ? f.to : f.to - 1, last + 1);
        if (to - from < minLevel)
            continue;
        if (from > x)
            run(x, from - 1, false);
        run(from, to - 1, true);
        x = to;
    }
    if (x <= last)
        run(x, last, false);
}

#if LUMARETTO_SSE2
// Stores four slopes per vector by the rule of SlopeMath::storeSlope.
inline __m128i storeSlopes(__m128 v)
{
    v = _mm_max_ps(v, _mm_set1_ps(-128.0f)); // NaN gives -128, as in the scalar rule
    v = _mm_min_ps(v, _mm_set1_ps(127.0f));
    const __m128 s = _mm_mul_ps(v, _mm_set1_ps(256.0f));
    const __m128 half = _mm_or_ps(_mm_and_ps(s, _mm_set1_ps(-0.0f)), _mm_set1_ps(0.5f));
    return _mm_cvttps_epi32(_mm_add_ps(s, half));
}

inline __m128i roundPositive(__m128 v)
{
    return _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
}
#endif

} // namespace

void NormalMapper::sobelLine(int first, int last, int width, const float* above, const float* at, const float* below,
                             Pixel* out)
{
    auto columnSum = [&](int j) {
        j = std::clamp(j, 0, width - 1);
        return above[j] + 2.0f * at[j] + below[j];
    };
    auto columnDiff = [&](int j) {
        j = std::clamp(j, 0, width - 1);
        return above[j] - below[j];
    };
    auto scalar = [&](int x) {
        const float sx = sobelSlopeX(columnSum(x - 1), columnSum(x + 1));
        const float sy = (columnDiff(x - 1) + 2.0f * columnDiff(x) + columnDiff(x + 1)) / 8.0f;
        out[x] = Pixel(SlopeMath::storeSlope(sx), SlopeMath::storeSlope(sy));
    };

    int x = first;
    // Columns with both neighbours inside the row need no clamping.
    for (; x <= last && x < 1; ++x)
        scalar(x);
#if LUMARETTO_SSE2
    const int lastVector = std::min(last, width - 2);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 eighth = _mm_set1_ps(0.125f);
    for (; x + 3 <= lastVector; x += 4) {
        const __m128 aL = _mm_loadu_ps(above + x - 1), bL = _mm_loadu_ps(at + x - 1), cL = _mm_loadu_ps(below + x - 1);
        const __m128 aM = _mm_loadu_ps(above + x), cM = _mm_loadu_ps(below + x);
        const __m128 aR = _mm_loadu_ps(above + x + 1), bR = _mm_loadu_ps(at + x + 1), cR = _mm_loadu_ps(below + x + 1);
        const __m128 sL = _mm_add_ps(_mm_add_ps(aL, _mm_mul_ps(two, bL)), cL);
        const __m128 sR = _mm_add_ps(_mm_add_ps(aR, _mm_mul_ps(two, bR)), cR);
        const __m128 dL = _mm_sub_ps(aL, cL), dM = _mm_sub_ps(aM, cM), dR = _mm_sub_ps(aR, cR);
        const __m128 sx = _mm_mul_ps(_mm_sub_ps(sL, sR), eighth);
        const __m128 sy = _mm_mul_ps(_mm_add_ps(_mm_add_ps(dL, _mm_mul_ps(two, dM)), dR), eighth);
        const __m128i ix = storeSlopes(sx);
        const __m128i iy = storeSlopes(sy);
        const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(ix, iy), _mm_unpackhi_epi32(ix, iy));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed);
    }
#endif
    for (; x <= last; ++x)
        scalar(x);
}

void NormalMapper::heightMapToAngleImage(const FloatImage& heights, AngleImage& target, QRect rect)
{
    if (heights.isEmpty())
        return;
    if (rect.isNull())
        rect = target.rect();
    // Also kept inside the target, which callers give the heights' size.
    rect &= imageCover(heights) & imageCover(target);
    if (rect.isEmpty())
        return;
    const int width = heights.width();
    const int height = heights.height();
    const float* h = heights.constData();
    const qsizetype targetWidth = target.width();
    Pixel* out = target.data();
    const int left = rect.left();
    const int right = rect.right();
    ParallelRows::forEachBand(rect.top(), rect.bottom() + 1, rect.width(), [=](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float* at = h + qsizetype(y) * width;
            const float* above = y > 0 ? at - width : at;
            const float* below = y < height - 1 ? at + width : at;
            sobelLine(left, right, width, above, at, below, out + qsizetype(y) * targetWidth);
        }
    });
}

quint32 NormalMapper::slopeToColor(Pixel slope, bool invertYAxis, bool zAxis8Bit)
{
    const float x = float(slope.x) * slopeScale;
    const float y = float(slope.y) * (invertYAxis ? slopeScale : -slopeScale);
    const float d = std::sqrt(x * x + y * y + 1.0f);
    const quint32 r = quint32(SlopeMath::roundHalfAway((x / d + 1.0f) * 127.5f));
    const quint32 g = quint32(SlopeMath::roundHalfAway((y / d + 1.0f) * 127.5f));
    const quint32 b = zAxis8Bit ? quint32(SlopeMath::roundHalfAway(255.0f / d))
                                : quint32(SlopeMath::roundHalfAway((1.0f / d + 1.0f) * 127.5f));
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time on processors that have AVX2; the same operations in
// the same order as the four-wide path, so the same bits. Maps are mostly
// flat: eight pixels equal to the last one converted take its colour
// without the divisions.
__attribute__((target("avx2"))) int slopesToColorsAvx2(const Pixel* in, quint32* out, int count, bool invertYAxis,
                                                        bool zAxis8Bit)
{
    if (count < 8)
        return 0;
    const __m256i lastLane = _mm256_set1_epi32(7);
    // Nothing converted yet: a word the first pixel cannot equal, so the
    // first eight are computed (short runs of a region's tiles would pay for
    // a scalar conversion per row otherwise).
    quint32 firstWord;
    std::memcpy(&firstWord, in, 4);
    __m256i lastIn = _mm256_set1_epi32(int(~firstWord));
    __m256i lastOut = _mm256_setzero_si256();
    const __m256 xScale = _mm256_set1_ps(slopeScale);
    const __m256 yScale = _mm256_set1_ps(invertYAxis ? slopeScale : -slopeScale);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 half255 = _mm256_set1_ps(127.5f);
    const __m256 full255 = _mm256_set1_ps(255.0f);
    const __m256i alpha = _mm256_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(p, lastIn)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), lastOut);
            continue;
        }
        const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(p, 16), 16)), xScale);
        const __m256 y = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(p, 16)), yScale);
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), one));
        const __m256 rf = _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(x, d), one), half255);
        const __m256 gf = _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(y, d), one), half255);
        const __m256 bf = zAxis8Bit ? _mm256_div_ps(full255, d)
                                    : _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(one, d), one), half255);
        const __m256i r = _mm256_cvttps_epi32(_mm256_add_ps(rf, half));
        const __m256i g = _mm256_cvttps_epi32(_mm256_add_ps(gf, half));
        const __m256i b = _mm256_cvttps_epi32(_mm256_add_ps(bf, half));
        const __m256i word = _mm256_or_si256(_mm256_or_si256(alpha, _mm256_slli_epi32(r, 16)),
                                             _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), word);
        lastIn = _mm256_permutevar8x32_epi32(p, lastLane);
        lastOut = _mm256_permutevar8x32_epi32(word, lastLane);
    }
    return i;
}

// Static initialisers may run before the library has looked at the processor.
const bool hasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

void slopesToColorsRow(const Pixel* in, quint32* out, int count, bool invertYAxis, bool zAxis8Bit)
{
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2)
        i = slopesToColorsAvx2(in, out, count, invertYAxis, zAxis8Bit);
#endif
#if LUMARETTO_SSE2
    const __m128 xScale = _mm_set1_ps(slopeScale);
    const __m128 yScale = _mm_set1_ps(invertYAxis ? slopeScale : -slopeScale);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half255 = _mm_set1_ps(127.5f);
    const __m128 full255 = _mm_set1_ps(255.0f);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(p, 16), 16)), xScale);
        const __m128 y = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(p, 16)), yScale);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), one));
        const __m128i r = roundPositive(_mm_mul_ps(_mm_add_ps(_mm_div_ps(x, d), one), half255));
        const __m128i g = roundPositive(_mm_mul_ps(_mm_add_ps(_mm_div_ps(y, d), one), half255));
        const __m128i b = zAxis8Bit ? roundPositive(_mm_div_ps(full255, d))
                                    : roundPositive(_mm_mul_ps(_mm_add_ps(_mm_div_ps(one, d), one), half255));
        const __m128i word = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(r, 16)), _mm_or_si128(_mm_slli_epi32(g, 8), b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), word);
    }
#endif
    for (; i < count; ++i)
        out[i] = NormalMapper::slopeToColor(in[i], invertYAxis, zAxis8Bit);
}

// The target's pixels as 32-bit words; any other layout would be overrun.
uchar* colourWords(QImage& target)
{
    if (!target.isNull() && target.depth() != 32)
        target = target.convertToFormat(QImage::Format_RGB32);
    uchar* bits = target.bits();
    if (!bits)
        throw OutOfMemoryError();
    return bits;
}

} // namespace

void NormalMapper::angleImageToNormalMap(const AngleImage& slopes, QImage& target, const QRect& rect,
                                         bool invertYAxis, bool zAxis8Bit)
{
    if (slopes.isEmpty())
        return;
    uchar* bits = colourWords(target);
    const QRect area = clipped(rect, slopes.rect()) & imageCover(slopes) & target.rect();
    if (area.isEmpty())
        return;
    const qsizetype bytesPerLine = target.bytesPerLine();
    const Pixel* in = slopes.constData();
    const int width = slopes.width();
    // Short runs of rows (a region's tiles) are latency bound: the rows a few
    // lines on are asked for early. Whole rows stream on their own.
    const bool ahead = area.width() < width / 2;
    ParallelRows::forEachBand(area.top(), area.bottom() + 1, area.width(), [=](int first, int end) {
        for (int y = first; y < end; ++y) {
#if LUMARETTO_SSE2
            if (ahead && y + kPrefetchRows < end) {
                const Pixel* next = in + qsizetype(y + kPrefetchRows) * width + area.left();
                const uchar* nextOut = bits + (y + kPrefetchRows) * bytesPerLine + area.left() * 4;
                for (int x = 0; x < area.width(); x += 16) {
                    _mm_prefetch(reinterpret_cast<const char*>(next + x), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(nextOut + x * 4), _MM_HINT_T0);
                }
            }
#endif
            slopesToColorsRow(in + qsizetype(y) * width + area.left(),
                              reinterpret_cast<quint32*>(bits + y * bytesPerLine) + area.left(), area.width(),
                              invertYAxis, zAxis8Bit);
        }
    });
}

namespace {

// Rows [top, bottom) of a region, each holding the column ranges
// [firstSpan, endSpan) of its list of spans.
struct SpanBand
{
    int top = 0;
    int bottom = 0;
    int firstSpan = 0;
    int endSpan = 0;
    qint64 pixelsPerRow = 0;
};

// A row of one band: where a share of a region's rows starts or ends.
struct BandRow
{
    int band = 0;
    int row = 0;
};

} // namespace

void NormalMapper::angleImageToNormalMap(const AngleImage& slopes, QImage& target, const QRegion& region,
                                         bool invertYAxis, bool zAxis8Bit)
{
    if (slopes.isEmpty())
        return;
    uchar* bits = colourWords(target);
    const QRect clip = imageCover(slopes) & target.rect();
    // A region's rectangles come in bands of rows, left to right; pieces that
    // touch along a row become one span, so one call converts them.
    std::vector<SpanBand> bands;
    std::vector<std::pair<int, int>> spans;
    for (const QRect& rect : region) {
        const QRect r = rect & clip;
        if (r.isEmpty())
            continue;
        if (bands.empty() || bands.back().top != r.top() || bands.back().bottom != r.bottom() + 1)
            bands.push_back({r.top(), r.bottom() + 1, int(spans.size()), int(spans.size()), 0});
        SpanBand& band = bands.back();
        const int left = r.left();
        const int right = r.right() + 1;
        if (band.endSpan > band.firstSpan && left >= spans.back().first && left <= spans.back().second) {
            band.pixelsPerRow += std::max(0, right - spans.back().second);
            spans.back().second = std::max(spans.back().second, right);
        } else {
            spans.emplace_back(left, right);
            band.pixelsPerRow += right - left;
        }
        band.endSpan = int(spans.size());
    }
    if (bands.empty())
        return;
    qint64 total = 0;
    for (const SpanBand& band : bands)
        total += band.pixelsPerRow * (band.bottom - band.top);

    const qsizetype bytesPerLine = target.bytesPerLine();
    const Pixel* in = slopes.constData();
    const int width = slopes.width();
    const qsizetype nBands = qsizetype(bands.size());
    // Rows [first, end) of one span. A span narrower than the map is latency
    // bound: the rows a few lines on are asked for early. Going down one span
    // rather than across the band keeps one stride, which the processor's own
    // prefetcher follows too.
    auto convertSpan = [&](const std::pair<int, int>& span, int first, int end) {
        const int count = span.second - span.first;
        const Pixel* from = in + qsizetype(first) * width + span.first;
        uchar* to = bits + first * bytesPerLine + span.first * 4;
#if LUMARETTO_SSE2
        const bool ahead = count < width / 2;
#endif
        for (int y = first; y < end; ++y, from += width, to += bytesPerLine) {
#if LUMARETTO_SSE2
            if (ahead && y + kPrefetchRows < end) {
                const Pixel* next = from + qsizetype(kPrefetchRows) * width;
                const uchar* nextOut = to + kPrefetchRows * bytesPerLine;
                for (int x = 0; x < count; x += 16) {
                    _mm_prefetch(reinterpret_cast<const char*>(next + x), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(nextOut + x * 4), _MM_HINT_T0);
                }
            }
#endif
            slopesToColorsRow(from, reinterpret_cast<quint32*>(to), count, invertYAxis, zAxis8Bit);
        }
    };
    // Rows [from, to) of the bands in order.
    auto convertRows = [&](BandRow from, BandRow to) {
        for (qsizetype b = from.band; b < nBands && b <= to.band; ++b) {
            const SpanBand& band = bands[b];
            const int first = b == from.band ? from.row : band.top;
            const int end = b == to.band ? to.row : band.bottom;
            for (int s = band.firstSpan; s < band.endSpan && first < end; ++s)
                convertSpan(spans[s], first, end);
        }
    };

    // Shares of about equal pixels: the rows of a ring's top hold far more
    // than those of its sides.
    const int threads = ParallelRows::threadCount();
    const int shares = int(std::min<qint64>(qint64(threads) * 4, total / ParallelRows::minPixelsPerBand));
    if (shares <= 1 || threads == 1) {
        convertRows({0, bands.front().top}, {int(nBands), 0});
        return;
    }
    std::vector<BandRow> cuts;
    cuts.reserve(size_t(shares) + 1);
    cuts.push_back({0, bands.front().top});
    qint64 before = 0;
    for (qsizetype b = 0; b < nBands && int(cuts.size()) < shares; ++b) {
        const SpanBand& band = bands[b];
        const qint64 after = before + band.pixelsPerRow * (band.bottom - band.top);
        for (qint64 goal = total * qint64(cuts.size()) / shares; goal < after && int(cuts.size()) < shares;
             goal = total * qint64(cuts.size()) / shares) {
            const int rows = int((goal - before + band.pixelsPerRow - 1) / band.pixelsPerRow);
            cuts.push_back({int(b), band.top + rows});
        }
        before = after;
    }
    while (int(cuts.size()) < shares)
        cuts.push_back(cuts.back());
    cuts.push_back({int(nBands), 0});
    ParallelRows::forEachBand(0, shares, (total + shares - 1) / shares, [&](int first, int end) {
        convertRows(cuts[first], cuts[end]);
    });
}

void NormalMapper::angleImageToNormalMap(const AngleImage& slopes, QImage& target)
{
    angleImageToNormalMap(slopes, target, QRect(), false, false);
}

NormalMapper::ColourWriter::ColourWriter(const QSize& fieldSize, const QPoint& origin, QImage& target,
                                         bool invertYAxis, bool zAxis8Bit)
    : ColourWriter(QRect(QPoint(0, 0), fieldSize), fieldSize.width(), origin, target, invertYAxis, zAxis8Bit)
{
}

NormalMapper::ColourWriter::ColourWriter(const QRect& fieldCover, int fieldWidth, const QPoint& origin,
                                         QImage& target, bool invertYAxis, bool zAxis8Bit)
    : mOrigin(origin), mFieldWidth(fieldWidth), mInvertYAxis(invertYAxis), mZAxis8Bit(zAxis8Bit)
{
    mBits = colourWords(target);
    mBytesPerLine = target.bytesPerLine();
    mArea = QRect(origin, target.size()) & fieldCover;
    mFlatColour = slopeToColor(Pixel(), invertYAxis, zAxis8Bit);
}

void NormalMapper::ColourWriter::addRow(int y, const float* above, const float* at, const float* below,
                                        std::span<const Blur::Flat> flat) const
{
    // One row of slopes, indexed by the field's columns.
    static thread_local std::vector<Pixel> slopes;
    if (slopes.size() < size_t(mFieldWidth))
        slopes.resize(size_t(mFieldWidth));
    quint32* line = reinterpret_cast<quint32*>(mBits + (y - mOrigin.y()) * mBytesPerLine) - mOrigin.x();
    forFlatStretches(mArea.left(), mArea.right(), mFieldWidth, flat, [&](int first, int last, bool level) {
        if (level) {
            std::fill(line + first, line + last + 1, mFlatColour);
            return;
        }
        sobelLine(first, last, mFieldWidth, above, at, below, slopes.data());
        slopesToColorsRow(slopes.data() + first, line + first, last - first + 1, mInvertYAxis, mZAxis8Bit);
    });
}

void NormalMapper::heightMapToNormalMap(const FloatImage& heights, const QPoint& origin, QImage& target,
                                        bool invertYAxis, bool zAxis8Bit)
{
    if (heights.isEmpty())
        return;
    const ColourWriter writer(imageCover(heights), heights.width(), origin, target, invertYAxis, zAxis8Bit);
    if (writer.mArea.isEmpty())
        return;
    const int width = heights.width();
    const int height = heights.height();
    const float* h = heights.constData();
    ParallelRows::forEachBand(writer.firstRow(), writer.endRow(), writer.mArea.width(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float* at = h + qsizetype(y) * width;
            writer.addRow(y, y > 0 ? at - width : at, at, y < height - 1 ? at + width : at);
        }
    });
}

namespace {

// out = base + slopes per component, by the rule of AngleBlendMode::Add.
void addSlopesRow(const Pixel* base, const Pixel* slopes, Pixel* out, int count)
{
    int i = 0;
#if LUMARETTO_SSE2
    const __m128 scale = _mm_set1_ps(slopeScale);
    auto low = [&](__m128i v) { return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)), scale); };
    auto high = [&](__m128i v) { return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)), scale); };
    for (; i + 4 <= count; i += 4) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slopes + i));
        const __m128 lo = _mm_add_ps(low(b), low(s));
        const __m128 hi = _mm_add_ps(high(b), high(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(storeSlopes(lo), storeSlopes(hi)));
    }
#endif
    for (; i < count; ++i) {
        out[i] = Pixel(SlopeMath::storeSlope(float(base[i].x) * slopeScale + float(slopes[i].x) * slopeScale),
                       SlopeMath::storeSlope(float(base[i].y) * slopeScale + float(slopes[i].y) * slopeScale));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline __m256i storeSlopesAvx2(__m256 v)
{
    v = _mm256_max_ps(v, _mm256_set1_ps(-128.0f)); // NaN gives -128, as in the scalar rule
    v = _mm256_min_ps(v, _mm256_set1_ps(127.0f));
    const __m256 s = _mm256_mul_ps(v, _mm256_set1_ps(256.0f));
    const __m256 half = _mm256_or_ps(_mm256_and_ps(s, _mm256_set1_ps(-0.0f)), _mm256_set1_ps(0.5f));
    return _mm256_cvttps_epi32(_mm256_add_ps(s, half));
}

// Sobel slopes of eight field columns at a time added onto base, as sobelLine
// and addSlopesRow do it one after the other (the same operations in the same
// order, so the same bits). Columns x0 on while x + 7 <= lastVector, which
// keeps every read inside the row; base and out are indexed by column - dx.
// Returns how many columns it did.
__attribute__((target("avx2"))) int sobelAddAvx2(int x0, int lastVector, const float* above, const float* at,
                                                  const float* below, const Pixel* base, Pixel* out, int dx)
{
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 eighth = _mm256_set1_ps(0.125f);
    const __m256 scale = _mm256_set1_ps(slopeScale);
    const __m256i lowHalf = _mm256_set1_epi32(0xffff);
    const __m256i maxStored = _mm256_set1_epi16(SlopeMath::maxStoredSlope);
    int x = x0;
    for (; x + 7 <= lastVector; x += 8) {
        const __m256 aL = _mm256_loadu_ps(above + x - 1), bL = _mm256_loadu_ps(at + x - 1);
        const __m256 cL = _mm256_loadu_ps(below + x - 1);
        const __m256 aM = _mm256_loadu_ps(above + x), cM = _mm256_loadu_ps(below + x);
        const __m256 aR = _mm256_loadu_ps(above + x + 1), bR = _mm256_loadu_ps(at + x + 1);
        const __m256 cR = _mm256_loadu_ps(below + x + 1);
        const __m256 sL = _mm256_add_ps(_mm256_add_ps(aL, _mm256_mul_ps(two, bL)), cL);
        const __m256 sR = _mm256_add_ps(_mm256_add_ps(aR, _mm256_mul_ps(two, bR)), cR);
        const __m256 dL = _mm256_sub_ps(aL, cL), dM = _mm256_sub_ps(aM, cM), dR = _mm256_sub_ps(aR, cR);
        const __m256 sx = _mm256_mul_ps(_mm256_sub_ps(sL, sR), eighth);
        const __m256 sy = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(dL, _mm256_mul_ps(two, dM)), dR), eighth);
        const __m256i storedX = storeSlopesAvx2(sx);
        const __m256i storedY = storeSlopesAvx2(sy);
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + (x - dx)));
        // Flat heights add nothing: the sum is base itself wherever base is
        // inside the stored range, which it nearly always is.
        const __m256i anySlope = _mm256_or_si256(storedX, storedY);
        if (_mm256_testz_si256(anySlope, anySlope) && _mm256_movemask_epi8(_mm256_cmpgt_epi16(p, maxStored)) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - dx)), p);
            continue;
        }
        const __m256 slopeX = _mm256_mul_ps(_mm256_cvtepi32_ps(storedX), scale);
        const __m256 slopeY = _mm256_mul_ps(_mm256_cvtepi32_ps(storedY), scale);
        const __m256 baseX = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(p, 16), 16)), scale);
        const __m256 baseY = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(p, 16)), scale);
        const __m256i rx = storeSlopesAvx2(_mm256_add_ps(baseX, slopeX));
        const __m256i ry = storeSlopesAvx2(_mm256_add_ps(baseY, slopeY));
        const __m256i word = _mm256_or_si256(_mm256_slli_epi32(ry, 16), _mm256_and_si256(rx, lowHalf));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - dx)), word);
    }
    return x - x0;
}
#endif

// Field columns first to last of one row: their Sobel slopes added onto base,
// into out (both indexed by column - dx). scratch holds a row of slopes,
// indexed by the field's columns.
void addSobelRow(int first, int last, int width, const float* above, const float* at, const float* below,
                 const Pixel* base, Pixel* out, int dx, Pixel* scratch)
{
    int bodyStart = first;
    int bodyEnd = first;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2) {
        // Columns with both neighbours inside the row.
        bodyStart = std::max(first, 1);
        const int lastVector = std::min(last, width - 2);
        bodyEnd = bodyStart + sobelAddAvx2(bodyStart, lastVector, above, at, below, base, out, dx);
        // The columns short of a vector go in one more, which writes some
        // columns again with the values they hold.
        if (bodyEnd <= lastVector && lastVector - 7 >= bodyStart)
            bodyEnd = lastVector - 7 + sobelAddAvx2(lastVector - 7, lastVector, above, at, below, base, out, dx);
    }
#endif
    auto rest = [&](int from, int to) {
        if (from > to)
            return;
        NormalMapper::sobelLine(from, to, width, above, at, below, scratch);
        addSlopesRow(base + (from - dx), scratch + from, out + (from - dx), to - from + 1);
    };
    if (bodyEnd == bodyStart) {
        rest(first, last);
        return;
    }
    rest(first, bodyStart - 1);
    rest(bodyEnd, last);
}

// Base plus slopes of 0: base, clamped to the stored range. Returns whether
// that changed any pixel.
bool clampSlopes(const Pixel* base, Pixel* out, int count)
{
    int i = 0;
    bool clamped = false;
#if LUMARETTO_SSE2
    const __m128i top = _mm_set1_epi16(SlopeMath::maxStoredSlope);
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        over = _mm_or_si128(over, _mm_cmpgt_epi16(b, top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_min_epi16(b, top));
    }
    clamped = _mm_movemask_epi8(over) != 0;
#endif
    for (; i < count; ++i) {
        out[i] = Pixel(std::min(base[i].x, SlopeMath::maxStoredSlope), std::min(base[i].y, SlopeMath::maxStoredSlope));
        clamped = clamped || out[i] != base[i];
    }
    return clamped;
}

} // namespace

NormalMapper::SlopeAdder::SlopeAdder(const QSize& fieldSize, const QPoint& origin, const AngleImage& base,
                                     AngleImage& target, const RowChanges* held, RowChanges* made)
    : SlopeAdder(QRect(QPoint(0, 0), fieldSize), origin, base, target, true, held, made)
{
}

NormalMapper::SlopeAdder::SlopeAdder(const QRect& fieldRect, const QPoint& origin, const AngleImage& base,
                                     AngleImage& target, bool copyOthers, const RowChanges* held, RowChanges* made)
    : mBase(base) // the caller may hand in base itself as the target: it then gets a block of its own
{
    // The part of base that receives slopes, and where its slopes start in the field.
    const QRect source = QRect(origin, base.size()) & fieldRect;
    mArea = QRect(QPoint(0, 0), source.size()) & imageCover(base);
    mDx = source.left();
    mDy = source.top();
    mFieldWidth = fieldRect.width();
    if (made) {
        made->base = base;
        made->rows.assign(size_t(base.height()), {});
        mMade = made;
    }
    if (mArea.isEmpty()) {
        target = base;
        return;
    }
    const AngleImage::Pixel* kept = target.constData();
    FreshPixels::reuseOrAllocate(target, base.width(), base.height());
    mOut = target.data();
    // What the block holds is known only while it is the same block, made
    // from this very base.
    if (held && held->isKnown() && mOut == kept && held->map == kept && held->base.constData() == base.constData()
        && held->base.size() == base.size() && held->rows.size() == size_t(base.height()))
        mHeld = held;
    if (mMade)
        mMade->map = mOut;
    if (!copyOthers)
        return;
    const int width = base.width();
    auto copyRows = [&](int first, int end) {
        ParallelRows::forEachBand(first, end, width, [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                copyRow(y, false);
        });
    };
    copyRows(0, mArea.top());
    copyRows(mArea.bottom() + 1, base.height());
}

template <class Write>
void NormalMapper::SlopeAdder::forStale(int y, int from, int to, Write&& write) const
{
    if (from >= to)
        return;
    if (!mHeld) {
        write(from, to);
        return;
    }
    const RowChanges::Row& row = mHeld->rows[size_t(y)];
    for (int i = 0; i < row.count; ++i) {
        const int a = std::max(row.spans[i].first, from);
        const int b = std::min(row.spans[i].second, to);
        if (a < b)
            write(a, b);
    }
}

void NormalMapper::SlopeAdder::prefetchWritten(int y, int from, int to) const
{
    // Where the last job wrote, this one is likely to write again: those
    // short runs along the rim are asked for a few rows early, the rest of
    // the row is not needed.
    if (!mHeld || y > mArea.bottom())
        return;
    const qsizetype at = qsizetype(y) * mBase.width();
    const RowChanges::Row& row = mHeld->rows[size_t(y)];
    for (int i = 0; i < row.count; ++i) {
        for (int x = std::max(row.spans[i].first, from); x < std::min(row.spans[i].second, to); x += 16) {
#if LUMARETTO_SSE2
            _mm_prefetch(reinterpret_cast<const char*>(mBase.constData() + at + x), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(mOut + at + x), _MM_HINT_T0);
#endif
        }
    }
}

void NormalMapper::SlopeAdder::noteWritten(int y, int from, int to) const
{
    // Each row is written by one thread.
    if (mMade && from < to)
        mMade->rows[size_t(y)].add(from, to);
}

void NormalMapper::SlopeAdder::clampRun(int y, int x, int count) const
{
    const qsizetype at = qsizetype(y) * mBase.width() + x;
    if (clampSlopes(mBase.constData() + at, mOut + at, count))
        noteWritten(y, x, x + count);
}

void NormalMapper::SlopeAdder::copyRow(int y, bool clampArea) const
{
    const int width = mBase.width();
    const Pixel* baseLine = mBase.constData() + qsizetype(y) * width;
    Pixel* outLine = mOut + qsizetype(y) * width;
    auto copy = [&](int from, int to) {
        std::memcpy(outLine + from, baseLine + from, sizeof(Pixel) * size_t(to - from));
    };
    if (!clampArea || y < mArea.top() || y > mArea.bottom()) {
        forStale(y, 0, width, copy);
        return;
    }
    // A field without all its samples has no slopes: only the clamping remains.
    forStale(y, 0, mArea.left(), copy);
    forStale(y, mArea.left(), mArea.right() + 1, [&](int from, int to) { clampRun(y, from, to - from); });
    forStale(y, mArea.right() + 1, width, copy);
}

void NormalMapper::SlopeAdder::addRow(int y, const float* above, const float* at, const float* below,
                                      std::span<const Blur::Flat> flat) const
{
    const int by = y - mDy;
    prefetchWritten(by + kPrefetchRows, 0, mBase.width());
    addOutside(y);
    addWindow(y, firstColumn(), endColumn(), 0, mFieldWidth, above, at, below, flat);
}

void NormalMapper::SlopeAdder::addOutside(int y) const
{
    const int width = mBase.width();
    const int by = y - mDy;
    const Pixel* baseLine = mBase.constData() + qsizetype(by) * width;
    Pixel* outLine = mOut + qsizetype(by) * width;
    auto copy = [&](int from, int to) {
        std::memcpy(outLine + from, baseLine + from, sizeof(Pixel) * size_t(to - from));
    };
    forStale(by, 0, mArea.left(), copy);
    forStale(by, mArea.right() + 1, width, copy);
}

void NormalMapper::SlopeAdder::addLevel(int y, int from, int to) const
{
    const int by = y - mDy;
    forStale(by, from - mDx, to - mDx, [&](int x0, int x1) { clampRun(by, x0, x1 - x0); });
}

void NormalMapper::SlopeAdder::addWindow(int y, int from, int to, int rowStart, int rowWidth, const float* above,
                                         const float* at, const float* below, std::span<const Blur::Flat> flat) const
{
    // One row of slopes, indexed by the rows' columns, for the columns the vector path leaves.
    static thread_local std::vector<Pixel> scratch;
    if (scratch.size() < size_t(rowWidth))
        scratch.resize(size_t(rowWidth));
    const int width = mBase.width();
    const int by = y - mDy;
    if (rowWidth < mFieldWidth)
        prefetchWritten(by + kPrefetchRows, from - mDx, to - mDx);
    // Base and target indexed by the rows' columns less mDx.
    const Pixel* baseLine = mBase.constData() + qsizetype(by) * width + rowStart;
    Pixel* outLine = mOut + qsizetype(by) * width + rowStart;
    forFlatStretches(from - rowStart, to - 1 - rowStart, rowWidth, flat, [&](int first, int last, bool level) {
        const int x0 = first + rowStart;
        const int x1 = last + 1 + rowStart;
        if (level) {
            addLevel(y, x0, x1);
            return;
        }
        addSobelRow(first, last, rowWidth, above, at, below, baseLine, outLine, mDx, scratch.data());
        noteWritten(by, x0 - mDx, x1 - mDx);
    });
}

void NormalMapper::addHeightSlopes(const FloatImage& heights, const QPoint& origin, const AngleImage& base,
                                   AngleImage& target)
{
    const SlopeAdder adder(heights.rect(), origin, base, target, false);
    if (adder.mArea.isEmpty())
        return;
    const bool hasSlopes = !imageCover(heights).isEmpty();
    const int fieldWidth = heights.width();
    const int fieldHeight = heights.height();
    const float* h = heights.constData();
    ParallelRows::forEachBand(0, base.height(), base.width(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const int fy = y + adder.mDy;
            if (!hasSlopes || fy < adder.firstRow() || fy >= adder.endRow()) {
                adder.copyRow(y, !hasSlopes);
                continue;
            }
            const float* at = h + qsizetype(fy) * fieldWidth;
            adder.addRow(fy, fy > 0 ? at - fieldWidth : at, at, fy < fieldHeight - 1 ? at + fieldWidth : at);
        }
    });
}

Pixel NormalMapper::colorToSlope(quint32 color)
{
    const float nx = float((color >> 16) & 0xff) / 127.5f - 1.0f;
    const float ny = float((color >> 8) & 0xff) / 127.5f - 1.0f;
    const float nz = std::sqrt(std::max(1e-6f, 1.0f - nx * nx - ny * ny));
    return Pixel(SlopeMath::storeSlope(nx / nz), SlopeMath::storeSlope(-(ny / nz)));
}

namespace {

// The slope depends on red and green only: one table of all 65536 pairs.
const std::vector<Pixel>& colorToSlopeTable()
{
    static const std::vector<Pixel> table = [] {
        std::vector<Pixel> t(65536);
        for (quint32 rg = 0; rg < 65536; ++rg)
            t[rg] = NormalMapper::colorToSlope(rg << 8);
        return t;
    }();
    return table;
}

} // namespace

void NormalMapper::normalMapToAngleImage(const QImage& normalMap, AngleImage& target)
{
    if (target.size() != normalMap.size())
        target = AngleImage(normalMap.size(), Pixel());
    if (normalMap.isNull() || target.isEmpty())
        return;
    const QImage::Format format = normalMap.format();
    // Premultiplied words hold darkened colours; converting gives the real ones.
    const bool words = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    const QImage source = words ? normalMap : normalMap.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        throw OutOfMemoryError();
    const std::vector<Pixel>& table = colorToSlopeTable();
    const int width = target.width();
    Pixel* out = target.data();
    const uchar* bits = source.constBits();
    const qsizetype bytesPerLine = source.bytesPerLine();
    ParallelRows::forEachBand(0, target.height(), width, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(bits + y * bytesPerLine);
            Pixel* row = out + qsizetype(y) * width;
            for (int x = 0; x < width; ++x)
                row[x] = table[(line[x] >> 8) & 0xffff];
        }
    });
}

void NormalMapper::clearTransparency(const QImage& sprite, QImage& normalMap, bool transparentBackground)
{
    if (sprite.isNull() || normalMap.isNull())
        return;
    const QImage spriteWords = sprite.format() == QImage::Format_ARGB32
        ? sprite
        : sprite.convertToFormat(QImage::Format_ARGB32);
    if (spriteWords.isNull())
        throw OutOfMemoryError();
    const QImage::Format format = normalMap.format();
    const bool argb = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
    // Other layouts cannot take the 0xAARRGGBB words written below.
    if ((transparentBackground && !argb) || (!argb && format != QImage::Format_RGB32)) {
        const QImage converted = normalMap.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            throw OutOfMemoryError();
        normalMap = converted;
    }
    uchar* bits = normalMap.bits();
    if (!bits)
        throw OutOfMemoryError();
    const qsizetype bytesPerLine = normalMap.bytesPerLine();
    const int width = std::min(sprite.width(), normalMap.width());
    const int height = std::min(sprite.height(), normalMap.height());
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(spriteWords.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(bits + y * bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const quint32 alpha = in[x] >> 24;
            if (alpha == 255)
                continue;
            if (transparentBackground)
                out[x] = alpha == 0 ? 0x008080ffu : (out[x] & 0x00ffffffu) | (alpha << 24);
            else
                out[x] = alpha == 0 ? 0xff8080ffu : out[x] | 0xff000000u;
        }
    }
}
