/*
 * Paints slopes into a target image through one shared path. The public operations turn their
 * arguments into a rectangle in target coordinates, clipped to what the target and the mask cover,
 * and to the source where there is one, then pass it to paintArea. That splits the rows into bands
 * and gives each row to blendRow, which blends four pixels at a time where SSE2 exists and singly
 * otherwise. An unmasked fill, or an unmasked copy of equal size, skips this path and replaces the
 * target's pixels outright.
 */
#include "imaging/angleimagepainter.h"

#include "imaging/imagecover.h"
#include "imaging/parallelrows.h"
#include "imaging/slopemath.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// Left undefined elsewhere, where the #if tests below read it as 0 and the scalar loop does all
// the work.
#define LUMARETTO_SSE2 1
#endif

using Pixel = AngleImage::Pixel;

namespace {

constexpr float slopeScale = 1.0f / 256.0f;

// Set and Overlay share one rule.
template <class Mode>
constexpr bool isAdd = std::same_as<Mode, AngleBlendMode::Add>;

template <class Mode>
inline qint16 blendComponent(qint16 d, qint16 s)
{
    // The sum is formed in float, so 30000 + 10000 cannot wrap around in 16 bits before storeSlope
    // takes it.
    if constexpr (isAdd<Mode>)
        return SlopeMath::storeSlope(float(d) * slopeScale + float(s) * slopeScale);
    else
        return s;
}

template <class Mode>
inline qint16 blendComponent(qint16 d, qint16 s, float m)
{
    if constexpr (isAdd<Mode>)
        return SlopeMath::storeSlope(m * (float(s) * slopeScale) + float(d) * slopeScale);
    else
        return SlopeMath::storeSlope(m * (float(s) * slopeScale) + (1.0f - m) * (float(d) * slopeScale));
}

#if LUMARETTO_SSE2
inline __m128i storeSlopes(__m128 v)
{
    // The bounds keep the scaled result between -32768 and 32512, so the later pack to 16 bits
    // never saturates. With v as first operand, a NaN comes out as -128.
    v = _mm_max_ps(v, _mm_set1_ps(-128.0f));
    v = _mm_min_ps(v, _mm_set1_ps(127.0f));
    const __m128 s = _mm_mul_ps(v, _mm_set1_ps(256.0f));
    // Gives 0.5 the sign of s, so that the truncation below rounds halves away from zero: -1.5
    // becomes -2.0 and is stored as -2.
    const __m128 half = _mm_or_ps(_mm_and_ps(s, _mm_set1_ps(-0.0f)), _mm_set1_ps(0.5f));
    return _mm_cvttps_epi32(_mm_add_ps(s, half));
}

// Four components (two pixels) of a vector of eight, as slopes.
inline __m128 lowSlopes(__m128i v)
{
    // Pairing each component with itself and shifting right by 16 extends its sign: -256 becomes
    // 0xFF00FF00, then -256 in 32 bits, then slope -1.0.
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)), _mm_set1_ps(slopeScale));
}

inline __m128 highSlopes(__m128i v)
{
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)), _mm_set1_ps(slopeScale));
}

template <class Mode>
inline __m128 blendVector(__m128 d, __m128 s, __m128 m)
{
    if constexpr (isAdd<Mode>)
        return _mm_add_ps(_mm_mul_ps(m, s), d);
    else
        return _mm_add_ps(_mm_mul_ps(m, s), _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), m), d));
}
#endif

// One row of n pixels. Constant: s holds one pixel used for the whole row.
template <class Mode, bool Masked, bool Constant>
void blendRow(Pixel* d, const Pixel* s, const float* m, int n)
{
    // Nothing to blend, so the components are stored as they are, without the clamping of the
    // other paths: 32767 stays 32767 here.
    if constexpr (!Masked && !isAdd<Mode>) {
        if constexpr (Constant)
            std::fill(d, d + n, *s);
        else
            std::memcpy(d, s, sizeof(Pixel) * size_t(n));
        return;
    }
    int i = 0;
#if LUMARETTO_SSE2
    __m128i constant = _mm_setzero_si128();
    if constexpr (Constant) {
        quint32 word;
        std::memcpy(&word, s, 4);
        constant = _mm_set1_epi32(int(word));
    }
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i sv;
        if constexpr (Constant)
            sv = constant;
        else
            sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128 lo, hi;
        if constexpr (Masked) {
            // Each weight is doubled to m0 m0 m1 m1, to line up with the x and y of two pixels.
            const __m128 mv = _mm_loadu_ps(m + i);
            lo = blendVector<Mode>(lowSlopes(dv), lowSlopes(sv), _mm_unpacklo_ps(mv, mv));
            hi = blendVector<Mode>(highSlopes(dv), highSlopes(sv), _mm_unpackhi_ps(mv, mv));
        } else {
            lo = _mm_add_ps(lowSlopes(dv), lowSlopes(sv));
            hi = _mm_add_ps(highSlopes(dv), highSlopes(sv));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packs_epi32(storeSlopes(lo), storeSlopes(hi)));
    }
#endif
    // Takes what the groups of four left: with n = 10, pixels 8 and 9. Which loop a pixel falls
    // into depends on the area's left edge and width, so both must compute the same blend.
    for (; i < n; ++i) {
        const Pixel src = Constant ? *s : s[i];
        if constexpr (Masked)
            d[i] = Pixel(blendComponent<Mode>(d[i].x, src.x, m[i]), blendComponent<Mode>(d[i].y, src.y, m[i]));
        else
            d[i] = Pixel(blendComponent<Mode>(d[i].x, src.x), blendComponent<Mode>(d[i].y, src.y));
    }
}

} // namespace

// The target is not owned: it must be non-null and outlive the painter's use. Its size is read
// anew by each operation.
AngleImagePainter::AngleImagePainter(AngleImage* target) : mTarget(target) {}

void AngleImagePainter::setMask(const FloatImage& mask)
{
    mMask = mask.isEmpty() ? FloatImage() : mask;
}

QRect AngleImagePainter::adjustedBoundingRect(const QRect& rect) const
{
    const QRect whole = mTarget->rect();
    return rect.isNull() ? whole : rect & whole;
}

// The mask shares the target's coordinates from the top left corner, so a smaller mask also limits
// where painting happens.
QRect AngleImagePainter::writableRect() const
{
    const QRect target = imageCover(*mTarget);
    return mMask.isEmpty() ? target : target & imageCover(mMask);
}

// The area must already be clipped, as nothing is checked here. Target pixel (x, y) takes source
// pixel (x + dx, y + dy); a constant source ignores width and offsets.
template <class Mode, bool Constant>
void AngleImagePainter::paintArea(const QRect& area, const Pixel* source, qsizetype sourceWidth, int dx, int dy)
{
    if (area.isEmpty())
        return;
    const qsizetype width = mTarget->width();
    Pixel* target = mTarget->data();
    const float* mask = mMask.isEmpty() ? nullptr : mMask.constData();
    const qsizetype maskWidth = mMask.width();
    const int left = area.left();
    const int n = area.width();
    // QRect's bottom() is the last row itself, hence the + 1 for an exclusive end.
    ParallelRows::forEachBand(area.top(), area.bottom() + 1, n, [=](int first, int end) {
        for (int y = first; y < end; ++y) {
            Pixel* d = target + y * width + left;
            const Pixel* s = Constant ? source : source + (y + dy) * sourceWidth + (left + dx);
            if (mask)
                blendRow<Mode, true, Constant>(d, s, mask + y * maskWidth + left, n);
            else
                blendRow<Mode, false, Constant>(d, s, nullptr, n);
        }
    });
}

void AngleImagePainter::fill(Pixel pixel)
{
    if (mMask.isEmpty())
        mTarget->fill(pixel);
    else
        fillRect<AngleBlendMode::Set>(0, 0, mTarget->width(), mTarget->height(), pixel);
}

template <class Mode>
    requires std::same_as<Mode, AngleBlendMode::Set> || std::same_as<Mode, AngleBlendMode::Overlay>
void AngleImagePainter::fillRect(int x, int y, int w, int h, Pixel pixel)
{
    paintArea<Mode, true>(QRect(x, y, w, h) & writableRect(), &pixel, 0, 0, 0);
}

void AngleImagePainter::copy(const AngleImage& source)
{
    if (!mMask.isEmpty()) {
        overlay<AngleBlendMode::Set>(source, QRect());
        return;
    }
    // The pixels can be handed over whole only if the source's block holds every pixel its size
    // calls for.
    if (source.size() == mTarget->size() && source.pixels().size() == qsizetype(source.width()) * source.height()) {
        mTarget->setPixels(source.pixels());
        return;
    }
    overlay<AngleBlendMode::Set>(source, QRect());
}

template <class Mode>
    requires std::same_as<Mode, AngleBlendMode::Set> || std::same_as<Mode, AngleBlendMode::Add>
    || std::same_as<Mode, AngleBlendMode::Overlay>
void AngleImagePainter::overlay(const AngleImage& source, const QRect& rect)
{
    if (source.width() == 0 && source.height() == 0)
        return;
    const QRect area = adjustedBoundingRect(rect) & imageCover(source) & writableRect();
    paintArea<Mode, false>(area, source.constData(), source.width(), 0, 0);
}

template <class Mode>
    requires std::same_as<Mode, AngleBlendMode::Set> || std::same_as<Mode, AngleBlendMode::Add>
void AngleImagePainter::blit(const QPoint& point, const AngleImage& source, QRect sourceRect)
{
    if (source.width() == 0 && source.height() == 0)
        return;
    const QRect s = (sourceRect.isNull() ? source.rect() : sourceRect) & imageCover(source);
    // Must come before the next step: an empty s could make a null rectangle, which
    // adjustedBoundingRect widens to the whole target.
    if (s.isEmpty())
        return;
    const QRect area = adjustedBoundingRect(QRect(point, s.size())) & writableRect();
    // With s.left() 10 and point.x() 3, dx is 7, so target column 3 reads source column 10.
    // Clipping the area at the target's left edge leaves this offset valid.
    paintArea<Mode, false>(area, source.constData(), source.width(), s.left() - point.x(), s.top() - point.y());
}

// The template bodies are visible only here, so another mode used elsewhere needs its own line.
template void AngleImagePainter::fillRect<AngleBlendMode::Set>(int, int, int, int, Pixel);
template void AngleImagePainter::fillRect<AngleBlendMode::Overlay>(int, int, int, int, Pixel);
template void AngleImagePainter::overlay<AngleBlendMode::Set>(const AngleImage&, const QRect&);
template void AngleImagePainter::overlay<AngleBlendMode::Add>(const AngleImage&, const QRect&);
template void AngleImagePainter::overlay<AngleBlendMode::Overlay>(const AngleImage&, const QRect&);
template void AngleImagePainter::blit<AngleBlendMode::Set>(const QPoint&, const AngleImage&, QRect);
template void AngleImagePainter::blit<AngleBlendMode::Add>(const QPoint&, const AngleImage&, QRect);
