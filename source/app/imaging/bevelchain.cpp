#include "imaging/bevelchain.h"

#include "base/error.h"
#include "imaging/blur.h"
#include "imaging/distancefield.h"
#include "imaging/normalmapper.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

FloatImage BevelChain::distanceField(const QImage& image, const FloatImage& mask, bool tileMode, float limit)
{
    // Without tile mode the image border is an edge of the sprite; with it, what
    // touches the border continues beyond it.
    return DistanceField::outlineDistanceField(
        image, mask, tileMode ? DistanceField::BorderRepeat : DistanceField::BorderTransparent, limit);
}

namespace {

// The row fill of a flat stretch, four floats at a time where the plain loop would go one by one.
void fillRow(float* out, int count, float value)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 v = _mm_set1_ps(value);
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_ps(out + i, v);
        _mm_storeu_ps(out + i + 4, v);
        _mm_storeu_ps(out + i + 8, v);
        _mm_storeu_ps(out + i + 12, v);
    }
#endif
    for (; i < count; ++i)
        out[i] = value;
}

float rimHeight(const BevelChain::Settings& settings)
{
    const float height = float(settings.rimWidth) * float(settings.rimHeight) / 100.0f;
    return settings.directionUp ? height : -height;
}

// The heights of a field with all its samples, smoothed, handed to sink row
// by row from first to end: each thread's band is made and used while it is
// in the cache.
void blurredHeights(const FloatImage& distances, const BevelChain::Settings& settings, int first, int end,
                    const Blur::RowSink& sink, const std::vector<std::vector<DistanceField::HeightProfile::Stretch>>* known = nullptr,
                    std::vector<std::vector<DistanceField::HeightProfile::Stretch>>* found = nullptr)
{
    const int w = distances.width();
    const DistanceField::HeightProfile profile(float(settings.rimWidth), rimHeight(settings));
    const float* d = distances.constData();
    const float full = profile.fullHeight();
    const float edge = profile.edgeHeight();
    // Shorter ones are not worth a separate call.
    constexpr int minStretch = 64;
    // The blur asks for a row again at the edges of its bands: the first to
    // take a row writes what it found there.
    std::unique_ptr<std::atomic<bool>[]> taken;
    if (found) {
        found->assign(size_t(distances.height()), {});
        taken.reset(new std::atomic<bool>[size_t(distances.height())]());
    }
    auto rows = [&](int y, float* out) {
        const float* row = d + qsizetype(y) * w;
        if (known) {
            int x = 0;
            for (const DistanceField::HeightProfile::Stretch& s : (*known)[size_t(y)]) {
                profile.heights(row + x, out + x, s.from - x);
                fillRow(out + s.from, s.to - s.from, s.full ? full : edge);
                x = s.to;
            }
            profile.heights(row + x, out + x, w - x);
            return;
        }
        profile.heights(row, out, w);
        if (found && !taken[size_t(y)].exchange(true))
            profile.flatStretches(row, w, minStretch, (*found)[size_t(y)]);
    };
    Blur::gaussianBlur(w, distances.height(), rows, settings.smoothness > 0 ? double(settings.smoothness) : 0.0, first,
                       end, sink);
}

} // namespace

FloatImage BevelChain::heights(FloatImage distances, const Settings& settings)
{
    FloatImage heights = DistanceField::distanceFieldToHeightField(std::move(distances), float(settings.rimWidth),
                                                                   rimHeight(settings));
    Blur::gaussianBlur(heights, settings.smoothness);
    return heights;
}

void BevelChain::heights(const FloatImage& distances, const Settings& settings, FloatImage& target)
{
    const int w = distances.width();
    const int h = distances.height();
    if (settings.smoothness <= 0 || distances.pixels().size() != qsizetype(w) * h) {
        DistanceField::distanceFieldToHeightField(distances, float(settings.rimWidth), rimHeight(settings), target);
        Blur::gaussianBlur(target, settings.smoothness);
        return;
    }
    // The blur takes each row's heights as it goes: no pass of its own over the field.
    const DistanceField::HeightProfile profile(float(settings.rimWidth), rimHeight(settings));
    // Held here, the field's block is never the target's, even when target is distances itself.
    const FloatImage field = distances;
    const float* d = field.constData();
    Blur::gaussianBlur(
        w, h, [&](int y, float* out) { profile.heights(d + qsizetype(y) * w, out, w); }, target,
        settings.smoothness);
}

void BevelChain::addSlopes(const FloatImage& distances, const Settings& settings, const QPoint& origin,
                           const AngleImage& base, AngleImage& target, const RowChanges* held,
                           RowChanges* made, FieldStretches* stretches)
{
    const int w = distances.width();
    const int h = distances.height();
    if (distances.pixels().size() != qsizetype(w) * h) {
        FloatImage field;
        heights(distances, settings, field);
        NormalMapper::addHeightSlopes(field, origin, base, target);
        if (made)
            *made = RowChanges();
        return;
    }
    const NormalMapper::SlopeAdder adder(distances.size(), origin, base, target, held, made);
    const bool known = stretches && stretches->fits(distances, settings.rimWidth);
    const bool find = stretches && !known && stretches->mLastWidth == settings.rimWidth;
    if (stretches)
        stretches->mLastWidth = settings.rimWidth;
    std::vector<std::vector<DistanceField::HeightProfile::Stretch>> found;
    blurredHeights(
        distances, settings, adder.firstRow(), adder.endRow(),
        [&](int y, const float* above, const float* at, const float* below, std::span<const Blur::Flat> flat) {
            adder.addRow(y, above, at, below, flat);
        },
        known ? &stretches->mRows : nullptr, find ? &found : nullptr);
    // A row the blur did not read has no stretches: it is read in full.
    if (find) {
        stretches->mField = distances;
        stretches->mWidth = settings.rimWidth;
        stretches->mRows = std::move(found);
    }
}

QImage BevelChain::normalMap(const QImage& sprite, const Settings& settings)
{
    // Every distance from the rim's width on gives the full height.
    const FloatImage distances = distanceField(sprite, FloatImage(), settings.tileMode, float(settings.rimWidth));
    QImage normals(sprite.size(), QImage::Format_RGB32);
    if (sprite.isNull())
        return normals;
    if (normals.isNull())
        throw OutOfMemoryError();
    // The field's one-pixel border is left out.
    const QPoint origin(1, 1);
    const int w = distances.width();
    const int h = distances.height();
    if (distances.pixels().size() != qsizetype(w) * h) {
        NormalMapper::heightMapToNormalMap(heights(distances, settings), origin, normals, false, false);
    } else {
        const NormalMapper::ColourWriter writer(distances.size(), origin, normals, false, false);
        blurredHeights(distances, settings, writer.firstRow(), writer.endRow(),
                       [&](int y, const float* above, const float* at, const float* below,
                           std::span<const Blur::Flat> flat) {
                           writer.addRow(y, above, at, below, flat);
                       });
    }
    NormalMapper::clearTransparency(sprite, normals, true);
    return normals;
}
