#include "imaging/bevelchain.h"

#include "base/error.h"
#include "imaging/blur.h"
#include "imaging/distancefield.h"
#include "imaging/normalmapper.h"
#include "imaging/parallelrows.h"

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

// How many rows ahead the scattered reads along a rim are asked for.
constexpr int kPrefetchRows = 6;

void prefetchRange(const float* from, const float* to)
{
#if defined(__SSE2__)
    for (const char* p = reinterpret_cast<const char*>(from); p < reinterpret_cast<const char*>(to); p += 64)
        _mm_prefetch(p, _MM_HINT_T0);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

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

using Stretches = std::vector<std::vector<DistanceField::HeightProfile::Stretch>>;

// The heights of a field with all its samples, smoothed, handed to sink row
// by row from first to end: each thread's band is made and used while it is
// in the cache. found, if given, receives each row's flat stretches.
void blurredHeights(const FloatImage& distances, const BevelChain::Settings& settings, int first, int end,
                    const Blur::RowSink& sink, Stretches* found = nullptr)
{
    const int w = distances.width();
    const DistanceField::HeightProfile profile(float(settings.rimWidth), rimHeight(settings));
    const float* d = distances.constData();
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
        profile.heights(row, out, w);
        if (found && !taken[size_t(y)].exchange(true))
            profile.flatStretches(row, w, minStretch, (*found)[size_t(y)]);
    };
    Blur::gaussianBlur(w, distances.height(), rows, settings.smoothness > 0 ? double(settings.smoothness) : 0.0, first,
                       end, sink);
}


using Runs = std::vector<std::pair<int, int>>;

// Adds runs in order of their starts, which may overlap, to merged runs
// (in order, apart): the union, in the same form.
void addRuns(Runs& merged, const Runs& runs, Runs& scratch)
{
    scratch.clear();
    size_t i = 0;
    size_t j = 0;
    while (i < merged.size() || j < runs.size()) {
        const bool fromMerged = j == runs.size() || (i < merged.size() && merged[i].first <= runs[j].first);
        const std::pair<int, int>& run = fromMerged ? merged[i++] : runs[j++];
        if (!scratch.empty() && run.first <= scratch.back().second)
            scratch.back().second = std::max(scratch.back().second, run.second);
        else
            scratch.push_back(run);
    }
    merged.swap(scratch);
}

bool sameStretches(const std::vector<DistanceField::HeightProfile::Stretch>& a,
                   const std::vector<DistanceField::HeightProfile::Stretch>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& s, const auto& t) {
        return s.from == t.from && s.to == t.to && s.full == t.full;
    });
}

// The columns in both of two merged lists of runs, into out.
void intersectRuns(const Runs& a, const Runs& b, Runs& out)
{
    out.clear();
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const int from = std::max(a[i].first, b[j].first);
        const int to = std::min(a[i].second, b[j].second);
        if (from < to)
            out.emplace_back(from, to);
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
}

// The slopes where the field is known to be level almost everywhere: the
// field's rows go in bands of 64. A column of a band whose heights, and those
// within the blur's reach and the Sobel's around it, come from one kind of
// stretch is level: no slopes, base stays. Runs of the other columns are
// blurred as windows of their own, with that reach around them, which gives
// the bits of blurring the whole field.
void addSlopesNearRims(const FloatImage& distances, const BevelChain::Settings& settings, const Stretches& stretches,
                       const NormalMapper::SlopeAdder& adder)
{
    constexpr int tile = 64;
    const int w = distances.width();
    const int h = distances.height();
    const double radius = settings.smoothness > 0 ? double(settings.smoothness) : 0.0;
    const int reach = radius > 0 ? Blur::kernelSizeForRadius(radius) / 2 : 0;
    // The blurred heights next to a window, for the Sobel, and their own reach.
    const int halo = reach + 1;
    const int top = adder.firstRow();
    const int bands = (adder.endRow() - top + tile - 1) / tile;
    const DistanceField::HeightProfile profile(float(settings.rimWidth), rimHeight(settings));
    const float full = profile.fullHeight();
    const float edge = profile.edgeHeight();
    const float* d = distances.constData();

    // Heights of field row y's columns [from, to), into out.
    auto heightsOf = [&](int y, int from, int to, float* out) {
        const float* row = d + qsizetype(y) * w;
        if (y + kPrefetchRows < h) {
            const float* next = row + qsizetype(kPrefetchRows) * w;
            int x = from;
            for (const DistanceField::HeightProfile::Stretch& s : stretches[size_t(y + kPrefetchRows)]) {
                if (s.from >= to)
                    break;
                if (s.from > x)
                    prefetchRange(next + x, next + s.from);
                x = std::max(x, s.to);
            }
            if (x < to)
                prefetchRange(next + x, next + to);
        }
        int x = from;
        for (const DistanceField::HeightProfile::Stretch& s : stretches[size_t(y)]) {
            if (s.to <= x)
                continue;
            if (s.from >= to)
                break;
            if (s.from > x)
                profile.heights(row + x, out + (x - from), s.from - x);
            const int end = std::min(s.to, to);
            fillRow(out + (std::max(s.from, x) - from), end - std::max(s.from, x), s.full ? full : edge);
            x = end;
        }
        if (x < to)
            profile.heights(row + x, out + (x - from), to - x);
    };

    // Windows closer than this are blurred as one: a window of its own costs
    // the blur's reach on both sides and a call.
    const int join = 2 * halo + 32;
    ParallelRows::forEachBand(0, bands, qint64(w) * tile, [&](int firstBand, int endBand) {
        // The columns within the reach of each kind of run in the band's rows
        // and those around them, and of both kinds of stretch.
        Runs full;
        Runs edge;
        Runs other;
        Runs both;
        Runs rowFull;
        Runs rowEdge;
        Runs rowOther;
        Runs scratch;
        // Columns [from, to) of rows [top, end) that get slopes.
        struct Window
        {
            int from;
            int to;
            int top;
            int end;
        };
        std::vector<Window> windows;
        // Per window and row around the band, the kind of the stretch that
        // holds the window's columns and the reach around them, 0 for none.
        std::vector<quint8> rowKinds;
        for (int band = firstBand; band < endBand; ++band) {
            const int y0 = top + band * tile;
            const int y1 = std::min(adder.endRow(), y0 + tile);
            full.clear();
            edge.clear();
            other.clear();
            auto near = [&](Runs& runs, int from, int to) {
                runs.emplace_back(std::max(0, from - halo), std::min(w, to + halo));
            };
            for (int y = std::max(0, y0 - halo); y < std::min(h, y1 + halo); ++y) {
                // A row like the one before it adds nothing.
                if (y > std::max(0, y0 - halo) && sameStretches(stretches[size_t(y)], stretches[size_t(y - 1)]))
                    continue;
                rowFull.clear();
                rowEdge.clear();
                rowOther.clear();
                int x = 0;
                for (const DistanceField::HeightProfile::Stretch& s : stretches[size_t(y)]) {
                    if (s.from > x)
                        near(rowOther, x, s.from);
                    near(s.full ? rowFull : rowEdge, s.from, s.to);
                    x = s.to;
                }
                if (x < w)
                    near(rowOther, x, w);
                addRuns(full, rowFull, scratch);
                addRuns(edge, rowEdge, scratch);
                addRuns(other, rowOther, scratch);
            }
            // Level: near one kind of stretch only.
            intersectRuns(full, edge, both);
            addRuns(other, both, scratch);
            windows.clear();
            for (const auto& [first, end] : other) {
                const int from = std::max(first, adder.firstColumn());
                const int to = std::min(end, adder.endColumn());
                if (from >= to)
                    continue;
                if (!windows.empty() && from - windows.back().to <= join)
                    windows.back().to = to;
                else
                    windows.push_back({from, to, y0, y1});
            }
            // A window's rows whose neighbourhood over its columns lies in
            // stretches of one kind are level too: where a rim runs along the
            // band, only the rows from its first other one to its last are blurred.
            const int rowsFrom = std::max(0, y0 - halo);
            const int rowsEnd = std::min(h, y1 + halo);
            const size_t rows = size_t(rowsEnd - rowsFrom);
            rowKinds.resize(windows.size() * rows);
            for (int y = rowsFrom; y < rowsEnd; ++y) {
                // Windows and stretches both go left to right.
                const std::vector<DistanceField::HeightProfile::Stretch>& row = stretches[size_t(y)];
                size_t s = 0;
                for (size_t i = 0; i < windows.size(); ++i) {
                    const int left = std::max(0, windows[i].from - halo);
                    const int right = std::min(w, windows[i].to + halo);
                    while (s < row.size() && row[s].to < right)
                        ++s;
                    const bool held = s < row.size() && row[s].from <= left;
                    rowKinds[i * rows + size_t(y - rowsFrom)] = held ? (row[s].full ? 1 : 2) : 0;
                }
            }
            for (size_t i = 0; i < windows.size(); ++i) {
                const quint8* kinds = rowKinds.data() + i * rows;
                auto level = [&](int y) {
                    const int first = std::max(0, y - halo) - rowsFrom;
                    const int end = std::min(h, y + halo + 1) - rowsFrom;
                    for (int r = first; r < end; ++r)
                        if (kinds[r] != kinds[first] || kinds[r] == 0)
                            return false;
                    return true;
                };
                Window& window = windows[i];
                while (window.top < window.end && level(window.top))
                    ++window.top;
                while (window.end > window.top && level(window.end - 1))
                    --window.end;
            }
            // The level parts, and base's pixels outside the field.
            for (int y = y0; y < y1; ++y) {
                adder.addOutside(y);
                int x = adder.firstColumn();
                for (const Window& window : windows) {
                    if (y < window.top || y >= window.end)
                        continue;
                    adder.addLevel(y, x, window.from);
                    x = window.to;
                }
                adder.addLevel(y, x, adder.endColumn());
            }
            for (const Window& window : windows) {
                if (window.top >= window.end)
                    continue;
                const int from = window.from;
                const int to = window.to;
                // Windows a multiple of 32 wide, where the field allows, keep
                // the blur's vector paths busy to the last column.
                int left = std::max(0, from - halo);
                int right = std::min(w, to + halo);
                const int wider = (right - left + 31) / 32 * 32;
                right = std::min(w, left + wider);
                left = std::max(0, right - wider);
                const int upper = std::max(0, window.top - halo);
                const int lower = std::min(h, window.end + halo);
                Blur::gaussianBlur(
                    right - left, lower - upper, [&](int y, float* out) { heightsOf(upper + y, left, right, out); },
                    radius, window.top - upper, window.end - upper,
                    [&](int y, const float* above, const float* at, const float* below,
                        std::span<const Blur::Flat> flat) {
                        adder.addWindow(upper + y, from, to, left, right - left, above, at, below, flat);
                    },
                    // Windows lie along the rims: their rows are seldom flat.
                    true, false);
            }
        }
    });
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
    if (known) {
        addSlopesNearRims(distances, settings, stretches->mRows, adder);
        return;
    }
    const bool find = stretches && !known && stretches->mLastWidth == settings.rimWidth;
    if (stretches)
        stretches->mLastWidth = settings.rimWidth;
    Stretches found;
    blurredHeights(
        distances, settings, adder.firstRow(), adder.endRow(),
        [&](int y, const float* above, const float* at, const float* below, std::span<const Blur::Flat> flat) {
            adder.addRow(y, above, at, below, flat);
        },
        find ? &found : nullptr);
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
