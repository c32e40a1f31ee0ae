#include "imaging/distancefield.h"

#include "base/error.h"
#include "imaging/freshpixels.h"
#include "imaging/opencvimageconversion.h"
#include "imaging/parallelrows.h"

#include <QtConcurrent/QtConcurrentMap>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

template <class T>
using MallocPtr = std::unique_ptr<T[], DistanceField::FreeDeleter>;

constexpr double kFar = 1000000.0;
constexpr uchar kFarFlag = 2;
// Pixels beyond a distance limit plus this many are left out of the sweeps.
constexpr int kFarMargin = 4;
constexpr double kEpsilon = 1e-3;
constexpr double kSqrt2 = 1.4142136;
// A candidate at a non-zero offset (dx, dy) to an object pixel of coverage a is
// never nearer than (n2 + (1/2 - a) M - m / 2) / sqrt(n2), with n2 = dx^2 + dy^2,
// M and m the larger and smaller of |dx| and |dy| (edgedf lies above its straight
// middle part on the low side and at most m / (2 sqrt(n2)) below it on the high
// side). Comparing squares tells without a square root or a division that a
// candidate cannot win; the relative slack keeps the test on the safe side of
// rounding, so only candidates that could never beat the current distance are dropped.
constexpr double kBoundSlack = 1.0 + 1e-9;

inline bool cannotWin(int nx, int ny, double a, double olddist)
{
    const double t = olddist - kEpsilon;
    if (!(t > 0.49))
        return true; // no non-zero offset comes nearer than 0.5
    const int ax = std::abs(nx);
    const int ay = std::abs(ny);
    const double big = double(std::max(ax, ay));
    const double small = double(std::min(ax, ay));
    const double n2 = double(nx) * nx + double(ny) * ny;
    const double l = n2 + (0.5 - a) * big - 0.5 * small;
    return l * l > t * t * n2 * kBoundSlack;
}

// Whether coverage a lies clearly inside the straight middle part of edgedf for
// a direction whose larger and smaller components are big and 2 half: there
// a1 = 0.5 gy / gx is 0.5 m / M, and the divisions for a1 are not needed.
inline bool straightPart(double a, double big, double half)
{
    return a * big > half * (1.0 + 1e-9) && (1.0 - a) * big > half * (1.0 + 1e-9);
}

// edgedf for the integer direction (dx, dy) of length di, which edgedf would
// compute again for the normalisation; same operations, same values.
inline double edgedfOffset(double dx, double dy, double di, double a)
{
    if (dx == 0 || dy == 0)
        return 0.5 - a;
    const double big = std::max(std::fabs(dx), std::fabs(dy));
    const double half = 0.5 * std::min(std::fabs(dx), std::fabs(dy));
    // gx below is the larger of |dx| / di and |dy| / di, which is big / di:
    // a division by di keeps the order of the two.
    if (straightPart(a, big, half))
        return (0.5 - a) * (big / di);
    double gx = std::fabs(dx / di);
    double gy = std::fabs(dy / di);
    if (gx < gy)
        std::swap(gx, gy);
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < (1.0 - a1))
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

#if defined(__GNUC__)
#define LUMARETTO_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define LUMARETTO_ALWAYS_INLINE inline
#endif

// What distanceTo needs of the offsets |dx|, |dy| below kTableSide, the same
// for every pixel: the length di, the larger component over di and the whole
// distance to a wholly covered object pixel (by far the most frequent kind).
// Computed by the same operations as distanceTo, so a lookup gives its bits
// and saves the square roots and divisions.
constexpr int kTableSide = 256;

struct OffsetEntry
{
    double di;
    double bigOverDi;
    double full;
};

const OffsetEntry* offsetTable()
{
    static const std::vector<OffsetEntry> table = [] {
        std::vector<OffsetEntry> t(size_t(kTableSide) * kTableSide, OffsetEntry{0.0, 0.0, 0.0});
        for (int y = 0; y < kTableSide; ++y) {
            for (int x = 0; x < kTableSide; ++x) {
                if (x == 0 && y == 0)
                    continue;
                const double dx = x;
                const double dy = y;
                const double di = std::sqrt(dx * dx + dy * dy);
                t[size_t(y) * kTableSide + x] = OffsetEntry{di, std::max(dx, dy) / di, di + edgedfOffset(dx, dy, di, 1.0)};
            }
        }
        return t;
    }();
    return table.data();
}

template <class Img>
inline void gradientAt(const Img& img, int w, int k, double& gx, double& gy)
{
    gx = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] + kSqrt2 * img[k + 1]
        + img[k + w + 1];
    gy = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] + kSqrt2 * img[k + w]
        + img[k + w + 1];
    double glength = gx * gx + gy * gy;
    if (glength > 0.0) {
        glength = std::sqrt(glength);
        gx = gx / glength;
        gy = gy / glength;
    }
}

inline double clampCoverage(double a)
{
    if (a > 1.0)
        a = 1.0;
    if (a < 0.0)
        a = 0.0;
    return a;
}

inline bool fitsOffset(int v)
{
    return v >= -32768 && v <= 32767;
}

// Gradients handed in by the caller.
struct ArrayGradient
{
    const double* gx;
    const double* gy;
    void at(int i, double& x, double& y) const
    {
        x = gx[i];
        y = gy[i];
    }
};

// Gradients as computegradient would store them, computed where they are needed:
// only a pixel's own gradient is ever read, so the two arrays are not kept.
template <class Img>
struct ComputedGradient
{
    Img img;
    int w;
    int h;
    void at(int i, double& x, double& y) const
    {
        const int row = i / w;
        const int col = i - row * w;
        const double a = img[i];
        if (col >= 1 && col <= w - 2 && row >= 1 && row <= h - 2 && a > 0.0 && a < 1.0) {
            gradientAt(img, w, i, x, y);
        } else {
            x = 0.0;
            y = 0.0;
        }
    }
};

// The coverage of a crop whose selection is only 0 or 1: one byte per pixel
// indexes the coverage of each alpha (0 for everything wholly outside the shape).
struct AlphaCoverage
{
    const uchar* alpha;
    const double* table;
    double operator[](qsizetype i) const { return table[alpha[i]]; }
};

// Coverage from sample offset on.
inline AlphaCoverage shifted(const AlphaCoverage& c, qsizetype offset)
{
    return AlphaCoverage{c.alpha + offset, c.table};
}

inline const double* shifted(const double* c, qsizetype offset)
{
    return c + offset;
}

// The raster sweeps of edtaa3. Candidates are visited in the published order and a
// pixel takes one only when it is closer by more than the epsilon, so ties go to the
// first one found and every value equals that of the plain sweeps. Work is saved only
// where the outcome is known: a candidate with the pixel's own offset, one that is
// too far to win, and whole row scans whose inputs did not change since they last
// ran (they would change nothing).
template <class Img, class Gradient>
class Sweeper
{
public:
    Sweeper(Img img, Gradient gradient, int w, int h, short* distx, short* disty, double* dist)
        : mImg(img), mGradient(gradient), mW(w), mH(h), mDistX(distx), mDistY(disty), mDist(dist),
          mTable(offsetTable())
    {
    }

    // Pixels flagged far are left out: they neither change nor pass anything on.
    void setFar(const uchar* far) { mFar = far; }

    // One stamp per pixel: the scan in which it last changed (1 for its initial
    // state). A candidate whose neighbour did not change since this scan last ran
    // over the row was already offered and lost, or is held; it is not offered again.
    bool allocateStamps()
    {
        mStamps.reset(static_cast<uint32_t*>(std::malloc(size_t(mW) * size_t(mH) * sizeof(uint32_t))));
        return bool(mStamps);
    }

    void initialise()
    {
        // Rows are independent; filling them in parallel also spreads the first
        // touch of the fresh buffers.
        ParallelRows::forEachBand(0, mH, mW, [this](int first, int end) {
            uint32_t* stamps = mStamps.get();
            for (qsizetype i = qsizetype(first) * mW; i < qsizetype(end) * mW; ++i) {
                if (stamps)
                    stamps[i] = 1;
                mDistX[i] = 0;
                mDistY[i] = 0;
                const double a = mImg[i];
                // Distance 0 keeps a far pixel out of every scan; its offset names
                // itself, a pixel of coverage 0, so it offers its neighbours nothing.
                if (mFar && (mFar[i] & kFarFlag)) {
                    mDist[i] = 0.0;
                } else if (a <= 0.0) {
                    mDist[i] = kFar;
                } else if (a < 1.0) {
                    double gx, gy;
                    mGradient.at(int(i), gx, gy);
                    mDist[i] = edgedf(gx, gy, a);
                } else {
                    mDist[i] = 0.0;
                }
            }
        });
    }

    void sweep()
    {
        findRuns();
        const int h = mH;
        std::vector<uint32_t> rowChanged(h, 1);
        std::vector<uint32_t> lastFLR(h, 0), lastFRL(h, 0), lastBRL(h, 0), lastBLR(h, 0);
        uint32_t stamp = 1;
        bool changed;
        do {
            changed = false;
            for (int y = 1; y < h; ++y) {
                ++stamp;
                if (lastFLR[y] == 0 || rowChanged[y] > lastFLR[y] || rowChanged[y - 1] > lastFLR[y]) {
                    if (forwardRight(y, lastFLR[y], stamp)) {
                        rowChanged[y] = stamp;
                        changed = true;
                    }
                }
                lastFLR[y] = stamp;
                ++stamp;
                if (lastFRL[y] == 0 || rowChanged[y] > lastFRL[y]) {
                    if (forwardLeft(y, lastFRL[y], stamp)) {
                        rowChanged[y] = stamp;
                        changed = true;
                    }
                }
                lastFRL[y] = stamp;
            }
            for (int y = h - 2; y >= 0; --y) {
                ++stamp;
                if (lastBRL[y] == 0 || rowChanged[y] > lastBRL[y] || rowChanged[y + 1] > lastBRL[y]) {
                    if (backwardLeft(y, lastBRL[y], stamp)) {
                        rowChanged[y] = stamp;
                        changed = true;
                    }
                }
                lastBRL[y] = stamp;
                ++stamp;
                if (lastBLR[y] == 0 || rowChanged[y] > lastBLR[y]) {
                    if (backwardRight(y, lastBLR[y], stamp)) {
                        rowChanged[y] = stamp;
                        changed = true;
                    }
                }
                lastBLR[y] = stamp;
            }
        } while (changed);
    }

private:
    // Distance from pixel p to the object pixel p - (nx, ny), whose clamped value is a > 0.
    LUMARETTO_ALWAYS_INLINE double distanceTo(int closest, int nx, int ny, double a) const
    {
        if (nx == 0 && ny == 0) {
            double gx, gy;
            mGradient.at(closest, gx, gy);
            return 0.0 + edgedf(gx, gy, a);
        }
        const double dx = nx;
        const double dy = ny;
        const double di = std::sqrt(dx * dx + dy * dy);
        return di + edgedfOffset(dx, dy, di, a);
    }

    // distanceTo for the offset (ax, ay) of the table, not (0, 0), into d; the
    // sign of an offset changes none of its operations. False where the bound
    // shows that the candidate cannot beat olddist, before the costly part.
    LUMARETTO_ALWAYS_INLINE bool tableDistance(unsigned k, unsigned ax, unsigned ay, double a, double olddist,
                                               double& d) const
    {
        const OffsetEntry& e = mTable[k];
        if (a == 1.0) {
            d = e.full;
            return true;
        }
        if (ax == 0 || ay == 0) {
            d = e.di + (0.5 - a);
            return true;
        }
        const double big = double(std::max(ax, ay));
        const double half = 0.5 * double(std::min(ax, ay));
        if (straightPart(a, big, half)) {
            d = e.di + (0.5 - a) * e.bigOverDi;
            return true;
        }
        if (cannotWin(int(ax), int(ay), a, olddist))
            return false;
        d = e.di + edgedfOffset(double(ax), double(ay), e.di, a);
        return true;
    }

    // The candidate of pixel p from its neighbour p + (DX, DY).
    template <int DX, int DY>
    LUMARETTO_ALWAYS_INLINE bool candidate(int p, double& olddist, uint32_t since, uint32_t stamp)
    {
        const int c = p + DX + DY * mW;
        uint32_t* stamps = mStamps.get();
        if (stamps && stamps[c] <= since)
            return false;
        const int nx = int(mDistX[c]) - DX;
        const int ny = int(mDistY[c]) - DY;
        // The same offset names the same object pixel, hence the same distance.
        if (nx == mDistX[p] && ny == mDistY[p])
            return false;
        // Offsets are stored in 16 bits; one that does not fit would point elsewhere.
        if (!fitsOffset(nx) || !fitsOffset(ny))
            return false;
        const int closest = p - nx - ny * mW;
        const double a = clampCoverage(mImg[closest]);
        if (a == 0.0)
            return false; // 1000000: never closer than a distance already held
        const unsigned ax = unsigned(std::abs(nx));
        const unsigned ay = unsigned(std::abs(ny));
        double newdist;
        if ((ax | ay) != 0 && ax < unsigned(kTableSide) && ay < unsigned(kTableSide)) {
            // A lookup costs less than the bound that would save the computation.
            if (!tableDistance(ay * unsigned(kTableSide) + ax, ax, ay, a, olddist, newdist))
                return false;
        } else {
            if ((nx != 0 || ny != 0) && cannotWin(nx, ny, a, olddist))
                return false;
            newdist = distanceTo(closest, nx, ny, a);
        }
        if (!(newdist < olddist - kEpsilon))
            return false;
        mDistX[p] = short(nx);
        mDistY[p] = short(ny);
        mDist[p] = newdist;
        if (stamps)
            stamps[p] = stamp;
        olddist = newdist;
        return true;
    }

    // The runs of row y, [first, last] each, left to right.
    const std::pair<int, int>* runsBegin(int y) const { return mRuns.data() + mRunStart[size_t(y)]; }
    const std::pair<int, int>* runsEnd(int y) const { return mRuns.data() + mRunStart[size_t(y) + 1]; }

    // The runs of pixels whose distance is above 0. Every scan skips the others,
    // which never change (no candidate at another pixel is that near), so scans
    // of the runs do what scans of whole rows do.
    void findRuns()
    {
        mRunStart.assign(size_t(mH) + 1, 0);
        std::vector<std::vector<std::pair<int, int>>> rows(static_cast<size_t>(mH));
        ParallelRows::forEachBand(0, mH, mW, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const double* line = mDist + qsizetype(y) * mW;
                std::vector<std::pair<int, int>>& runs = rows[size_t(y)];
                for (int x = 0; x < mW;) {
                    while (x < mW && !(line[x] > 0))
                        ++x;
                    if (x == mW)
                        break;
                    const int a = x;
                    while (x < mW && line[x] > 0)
                        ++x;
                    runs.emplace_back(a, x - 1);
                }
            }
        });
        size_t total = 0;
        for (int y = 0; y < mH; ++y) {
            mRunStart[size_t(y)] = total;
            total += rows[size_t(y)].size();
        }
        mRunStart[size_t(mH)] = total;
        mRuns.reserve(total);
        for (const auto& runs : rows)
            mRuns.insert(mRuns.end(), runs.begin(), runs.end());
    }

    // Forward pass, left to right: from the left, upper-left, upper and upper-right neighbours.
    bool forwardRight(int y, uint32_t since, uint32_t stamp)
    {
        bool changed = false;
        const int row = y * mW;
        for (auto r = runsBegin(y); r != runsEnd(y); ++r) {
            int x = r->first;
            if (x == 0) {
                const int p = row;
                double od = mDist[p];
                if (od > 0) {
                    changed |= candidate<0, -1>(p, od, since, stamp);
                    changed |= candidate<1, -1>(p, od, since, stamp);
                }
                ++x;
            }
            const int last = std::min(r->second, mW - 2);
            for (int p = row + x; x <= last; ++x, ++p) {
                double od = mDist[p];
                if (!(od > 0))
                    continue;
                changed |= candidate<-1, 0>(p, od, since, stamp);
                changed |= candidate<-1, -1>(p, od, since, stamp);
                changed |= candidate<0, -1>(p, od, since, stamp);
                changed |= candidate<1, -1>(p, od, since, stamp);
            }
            if (r->second == mW - 1 && x == mW - 1) {
                const int p = row + x;
                double od = mDist[p];
                if (od > 0) {
                    changed |= candidate<-1, 0>(p, od, since, stamp);
                    changed |= candidate<-1, -1>(p, od, since, stamp);
                    changed |= candidate<0, -1>(p, od, since, stamp);
                }
            }
        }
        return changed;
    }

    // Forward pass, right to left: from the right neighbour.
    bool forwardLeft(int y, uint32_t since, uint32_t stamp)
    {
        bool changed = false;
        const int row = y * mW;
        for (auto r = runsEnd(y); r != runsBegin(y);) {
            --r;
            for (int x = std::min(r->second, mW - 2), p = row + x; x >= r->first; --x, --p) {
                double od = mDist[p];
                if (!(od > 0))
                    continue;
                changed |= candidate<1, 0>(p, od, since, stamp);
            }
        }
        return changed;
    }

    // Backward pass, right to left: from the right, lower-right, lower and lower-left neighbours.
    bool backwardLeft(int y, uint32_t since, uint32_t stamp)
    {
        bool changed = false;
        const int row = y * mW;
        for (auto r = runsEnd(y); r != runsBegin(y);) {
            --r;
            int x = r->second;
            if (x == mW - 1) {
                const int p = row + x;
                double od = mDist[p];
                if (od > 0) {
                    changed |= candidate<0, 1>(p, od, since, stamp);
                    changed |= candidate<-1, 1>(p, od, since, stamp);
                }
                --x;
            }
            const int first = std::max(r->first, 1);
            for (int p = row + x; x >= first; --x, --p) {
                double od = mDist[p];
                if (!(od > 0))
                    continue;
                changed |= candidate<1, 0>(p, od, since, stamp);
                changed |= candidate<1, 1>(p, od, since, stamp);
                changed |= candidate<0, 1>(p, od, since, stamp);
                changed |= candidate<-1, 1>(p, od, since, stamp);
            }
            if (r->first == 0 && x == 0) {
                const int p = row;
                double od = mDist[p];
                if (od > 0) {
                    changed |= candidate<1, 0>(p, od, since, stamp);
                    changed |= candidate<1, 1>(p, od, since, stamp);
                    changed |= candidate<0, 1>(p, od, since, stamp);
                }
            }
        }
        return changed;
    }

    // Backward pass, left to right: from the left neighbour.
    bool backwardRight(int y, uint32_t since, uint32_t stamp)
    {
        bool changed = false;
        const int row = y * mW;
        for (auto r = runsBegin(y); r != runsEnd(y); ++r) {
            for (int x = std::max(r->first, 1), p = row + x; x <= r->second; ++x, ++p) {
                double od = mDist[p];
                if (!(od > 0))
                    continue;
                changed |= candidate<-1, 0>(p, od, since, stamp);
            }
        }
        return changed;
    }

    Img mImg;
    Gradient mGradient;
    int mW;
    int mH;
    short* mDistX;
    short* mDistY;
    double* mDist;
    MallocPtr<uint32_t> mStamps;
    const OffsetEntry* mTable;
    const uchar* mFar = nullptr;
    std::vector<std::pair<int, int>> mRuns;
    std::vector<size_t> mRunStart;
};

// The transform along one column or one row of n pixels, with a single offset array.
template <class Img, class Gradient>
void edtaa3Line(Img img, Gradient gradient, int n, short* off, double* dist)
{
    auto tryCandidate = [&](int target, int cand, int e) {
        if (!fitsOffset(cand))
            return false;
        const double a = clampCoverage(img[e]);
        if (a == 0.0)
            return false;
        double df;
        if (cand == 0) {
            double gx, gy;
            gradient.at(e, gx, gy);
            df = edgedf(gx, gy, a);
        } else {
            df = 0.5 - a;
        }
        const double d = double(std::abs(cand)) + df;
        if (d < dist[target] - kEpsilon) {
            off[target] = short(cand);
            dist[target] = d;
            return true;
        }
        return false;
    };
    bool changed;
    do {
        changed = false;
        for (int j = 1; j < n; ++j) {
            if (dist[j] > 0) {
                const int o = off[j - 1];
                changed |= tryCandidate(j, o + 1, (j - 1) - o);
            }
        }
        for (int i = n - 1; i >= 1; --i) {
            if (dist[i - 1] > 0) {
                const int o = off[i];
                changed |= tryCandidate(i - 1, o - 1, i - o);
            }
        }
    } while (changed);
}

// Flags, in bit 1 of far, the pixels with no object pixel (coverage above 0) in
// the square of reach pixels around them, so none nearer than reach. Bit 0 is
// scratch: an object pixel in the same row within reach.
template <class Img>
void flagFarPixels(const Img& img, int w, int h, int reach, uchar* far)
{
    ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const qsizetype row = qsizetype(y) * w;
            uchar* line = far + row;
            int last = -reach - 1;
            for (int x = 0; x < w; ++x) {
                if (img[row + x] > 0.0)
                    last = x;
                line[x] = x - last <= reach;
            }
            int next = w + reach;
            for (int x = w - 1; x >= 0; --x) {
                if (img[row + x] > 0.0)
                    next = x;
                line[x] |= uchar(next - x <= reach);
            }
        }
    });
    // Down the columns: a pixel is far when no row within reach has an object
    // pixel within reach. Columns are independent, so threads take strips of them.
    constexpr int kStrip = 64;
    const int strips = (w + kStrip - 1) / kStrip;
    ParallelRows::forEachBand(0, strips, h * kStrip, [&](int firstStrip, int endStrip) {
        std::vector<int> count(static_cast<size_t>(kStrip));
        for (int s = firstStrip; s < endStrip; ++s) {
            const int x0 = s * kStrip;
            const int n = std::min(kStrip, w - x0);
            std::fill(count.begin(), count.end(), 0);
            for (int y = 0; y < std::min(reach, h); ++y) {
                const uchar* line = far + qsizetype(y) * w + x0;
                for (int i = 0; i < n; ++i)
                    count[size_t(i)] += line[i] & 1;
            }
            for (int y = 0; y < h; ++y) {
                if (y + reach < h) {
                    const uchar* added = far + qsizetype(y + reach) * w + x0;
                    for (int i = 0; i < n; ++i)
                        count[size_t(i)] += added[i] & 1;
                }
                if (y - reach - 1 >= 0) {
                    const uchar* dropped = far + qsizetype(y - reach - 1) * w + x0;
                    for (int i = 0; i < n; ++i)
                        count[size_t(i)] -= dropped[i] & 1;
                }
                uchar* line = far + qsizetype(y) * w + x0;
                for (int i = 0; i < n; ++i)
                    line[i] = uchar((line[i] & 1) | (count[size_t(i)] == 0 ? kFarFlag : 0));
            }
        }
    });
}

template <class Img, class Gradient>
void runTransform(Img img, Gradient gradient, int w, int h, short* distx, short* disty, double* dist,
                  const uchar* far = nullptr)
{
    if (w <= 0 || h <= 0)
        return;
    Sweeper<Img, Gradient> sweeper(img, gradient, w, h, distx, disty, dist);
    if (w > 1 && h > 1)
        sweeper.setFar(far);
    // Without room for the stamps every candidate is simply offered again.
    if (w > 1 && h > 1)
        sweeper.allocateStamps();
    sweeper.initialise();
    if (w == 1 && h == 1)
        return;
    if (w == 1) {
        edtaa3Line(img, gradient, h, disty, dist);
        return;
    }
    if (h == 1) {
        edtaa3Line(img, gradient, w, distx, dist);
        return;
    }
    sweeper.sweep();
}

// The alpha of a 32-bit pixel whose alpha sits in the top byte of the word.
bool hasAlphaInTopByte(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
#endif
        return true;
    default:
        return false;
    }
}

QImage as32BitWithAlpha(const QImage& image)
{
    if (hasAlphaInTopByte(image.format()))
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

template <class T>
MallocPtr<T> allocArray(qsizetype n, bool zero)
{
    if (n <= 0)
        n = 1;
    void* p = zero ? std::calloc(size_t(n), sizeof(T)) : std::malloc(size_t(n) * sizeof(T));
    return MallocPtr<T>(static_cast<T*>(p));
}

// Splits the area of rect (image coordinates; inside holds one flag per pixel of
// box) at rows, then columns, that hold no flagged pixel, into tight rectangles.
// Flagged pixels of two results are never neighbours.
void splitAtEmptyLines(const uchar* inside, const QRect& box, QRect rect, int depth, std::vector<QRect>& parts)
{
    const int bw = box.width();
    std::vector<uchar> rows(size_t(rect.height()), 0), cols(size_t(rect.width()), 0);
    std::mutex colsMutex;
    ParallelRows::forEachBand(rect.top(), rect.bottom() + 1, rect.width(), [&](int first, int end) {
        std::vector<uchar> bandCols(size_t(rect.width()), 0);
        for (int y = first; y < end; ++y) {
            const uchar* line = inside + size_t(y - box.top()) * bw + (rect.left() - box.left());
            uchar any = 0;
            for (int x = 0; x < rect.width(); ++x) {
                any |= line[x];
                bandCols[size_t(x)] |= line[x];
            }
            rows[size_t(y - rect.top())] = any;
        }
        std::lock_guard<std::mutex> lock(colsMutex);
        for (size_t x = 0; x < cols.size(); ++x)
            cols[x] |= bandCols[x];
    });
    auto runs = [](const std::vector<uchar>& flags) {
        std::vector<std::pair<int, int>> found;
        for (int i = 0; i < int(flags.size());) {
            if (!flags[size_t(i)]) {
                ++i;
                continue;
            }
            int j = i;
            while (j < int(flags.size()) && flags[size_t(j)])
                ++j;
            found.emplace_back(i, j - 1);
            i = j;
        }
        return found;
    };
    const auto rowRuns = runs(rows);
    const auto colRuns = runs(cols);
    if (rowRuns.empty())
        return;
    const QRect tight(QPoint(rect.left() + colRuns.front().first, rect.top() + rowRuns.front().first),
                      QPoint(rect.left() + colRuns.back().second, rect.top() + rowRuns.back().second));
    // Deep splitting only pays for sprite sheets; stop well before it costs.
    if (depth >= 6 || (rowRuns.size() == 1 && colRuns.size() == 1)) {
        parts.push_back(tight);
        return;
    }
    if (rowRuns.size() > 1) {
        for (const auto& r : rowRuns)
            splitAtEmptyLines(inside, box, QRect(QPoint(tight.left(), rect.top() + r.first),
                                                 QPoint(tight.right(), rect.top() + r.second)),
                              depth + 1, parts);
    } else {
        for (const auto& c : colRuns)
            splitAtEmptyLines(inside, box, QRect(QPoint(rect.left() + c.first, tight.top()),
                                                 QPoint(rect.left() + c.second, tight.bottom())),
                              depth + 1, parts);
    }
}

inline double coverageOf(float mask, uchar alpha)
{
    return std::clamp(1.0 - double(mask) * alpha / 255.0, 0.0, 1.0);
}

// The pixels a distance field is computed from: one alpha byte per pixel and the
// selection over them. The selection is read through a window: sample (x, y)
// is mask (x - offset, y - offset), and outside the mask the nearest edge sample,
// truncated. Without a mask every pixel is wholly selected.
struct FieldSource
{
    int w;
    int h;
    const uchar* alpha;
    const float* mask;
    int maskW;
    int maskH;
    int offset;

    // The selection of the pixels x0 .. x1 of row y.
    void maskRow(int y, int x0, int x1, float* out) const
    {
        if (!mask) {
            std::fill(out, out + (x1 - x0 + 1), 1.0f);
            return;
        }
        int my = y - offset;
        const bool rowOutside = my < 0 || my >= maskH;
        my = std::clamp(my, 0, maskH - 1);
        const float* line = mask + qsizetype(my) * maskW;
        for (int x = x0; x <= x1; ++x) {
            const int mx = x - offset;
            if (!rowOutside && mx >= 0 && mx < maskW)
                out[x - x0] = line[mx];
            else
                out[x - x0] = std::trunc(line[std::clamp(mx, 0, maskW - 1)]);
        }
    }

    // One flag per pixel x0 .. x1 of row y: whether it gets a distance, being
    // neither transparent nor unselected. m is room for x1 - x0 + 1 samples.
    void distanceRow(int y, int x0, int x1, float* m, uchar* out) const
    {
        const uchar* a = alpha + qsizetype(y) * w + x0;
        const int n = x1 - x0 + 1;
        if (!mask) {
            for (int x = 0; x < n; ++x)
                out[x] = a[x] != 0;
            return;
        }
        maskRow(y, x0, x1, m);
        for (int x = 0; x < n; ++x)
            out[x] = a[x] != 0 && coverageOf(m[x], a[x]) < 1.0;
    }

    // Whether any selection sample of the rectangle is neither 0 nor 1.
    bool partial(const QRect& rect) const
    {
        if (!mask)
            return false;
        std::atomic<bool> found{false};
        ParallelRows::forEachBand(rect.top(), rect.bottom() + 1, rect.width(), [&](int first, int end) {
            std::vector<float> m(static_cast<size_t>(rect.width()));
            for (int y = first; y < end && !found; ++y) {
                maskRow(y, rect.left(), rect.right(), m.data());
                for (float v : m) {
                    if (v != 0.0f && v != 1.0f) {
                        found = true;
                        break;
                    }
                }
            }
        });
        return found;
    }
};

// Distances of limit or more come out as limit; infinity leaves them all exact.
FloatImage transformField(const FieldSource& src, float limit = std::numeric_limits<float>::infinity())
{
    if (std::isnan(limit))
        limit = std::numeric_limits<float>::infinity();
    limit = std::max(0.0f, limit);
    // The limit in whole pixels, where there is one.
    const int limitPixels = std::isfinite(limit) ? int(std::min(std::ceil(limit), 1.0e6f)) : -1;
    const int w = src.w;
    const int h = src.h;
    QList<float> out;
    try {
        out.resize(qsizetype(std::max(0, w)) * std::max(0, h));
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
    if (w <= 0 || h <= 0)
        return FloatImage(w, h, out);

    // Coverage of the transform: everything transparent or unselected is the object
    // whose distance the opaque pixels get. Only pixels that are not wholly object
    // take part; all others keep distance 0.
    std::vector<int> rowMin(size_t(h), w), rowMax(size_t(h), -1);
    ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
        std::vector<float> m(static_cast<size_t>(w));
        std::vector<uchar> flags(static_cast<size_t>(w));
        for (int y = first; y < end; ++y) {
            src.distanceRow(y, 0, w - 1, m.data(), flags.data());
            const auto lo = std::find(flags.begin(), flags.end(), uchar(1));
            if (lo == flags.end())
                continue;
            rowMin[size_t(y)] = int(lo - flags.begin());
            rowMax[size_t(y)] = w - 1 - int(std::find(flags.rbegin(), flags.rend(), uchar(1)) - flags.rbegin());
        }
    });
    QRect box;
    for (int y = 0; y < h; ++y)
        if (rowMax[size_t(y)] >= 0)
            box |= QRect(QPoint(rowMin[size_t(y)], y), QPoint(rowMax[size_t(y)], y));
    if (box.isNull())
        return FloatImage(w, h, out);

    // Parts of the sprite separated by whole rows or columns of object pixels never
    // read each other's pixels, so each is transformed on a crop of its own, in parallel.
    std::vector<QRect> parts;
    {
        // Every flag is written below; filling the fresh block first would only cost.
        MallocPtr<uchar> inside = allocArray<uchar>(qsizetype(box.width()) * box.height(), false);
        if (!inside)
            throw OutOfMemoryError();
        ParallelRows::forEachBand(box.top(), box.bottom() + 1, box.width(), [&](int first, int end) {
            std::vector<float> m(static_cast<size_t>(box.width()));
            for (int y = first; y < end; ++y)
                src.distanceRow(y, box.left(), box.right(), m.data(),
                                inside.get() + size_t(y - box.top()) * box.width());
        });
        splitAtEmptyLines(inside.get(), box, box, 0, parts);
    }
    std::sort(parts.begin(), parts.end(), [](const QRect& a, const QRect& b) {
        return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
    });

    float* result = out.data();
    std::atomic<bool> outOfMemory{false};
    auto transformPart = [&](const QRect& part) {
        const QRect crop = part.adjusted(-1, -1, 1, 1) & QRect(0, 0, w, h);
        const int cw = crop.width();
        const int ch = crop.height();
        const qsizetype cn = qsizetype(cw) * ch;
        // With a limit, pixels whose every object pixel lies beyond it and a margin
        // are left out of the sweeps. Anything they would pass on lies more than
        // two pixels beyond the limit from their neighbours (an anti-aliased
        // distance is within a pixel of the centres' distance), too far to decide
        // a distance below it; the tests check those bits on many shapes.
        MallocPtr<uchar> far;
        auto flagFar = [&](const auto& coverage) {
            if (limitPixels < 0)
                return true;
            far = allocArray<uchar>(cn, false);
            if (!far) {
                outOfMemory = true;
                return false;
            }
            const int reach = limitPixels + kFarMargin;
            flagFarPixels(coverage, cw, ch, reach, far.get());
            return true;
        };
        // The distances of crop rows first .. end - 1 of the part, from d, which
        // holds the crop's rows from dTop on.
        auto emitRows = [&](const double* d, int dTop, int first, int end) {
            const uchar* farFlags = far.get();
            first = std::max(first, part.top() - crop.top());
            end = std::min(end, part.bottom() + 1 - crop.top());
            for (int row = first; row < end; ++row) {
                const double* dline = d + qsizetype(row - dTop) * cw - crop.left();
                float* oline = result + qsizetype(crop.top() + row) * w;
                if (!farFlags) {
                    for (int ix = part.left(); ix <= part.right(); ++ix)
                        oline[ix] = std::min(limit, float(std::max(0.0, dline[ix])));
                    continue;
                }
                const uchar* fline = farFlags + qsizetype(row) * cw - crop.left();
                for (int ix = part.left(); ix <= part.right(); ++ix)
                    oline[ix] = (fline[ix] & kFarFlag) ? limit : std::min(limit, float(std::max(0.0, dline[ix])));
            }
        };
        // The sweeps over the crop, its far pixels flagged first. With a limit, a
        // tall crop is cut into strips of rows swept side by side, each with a
        // margin of rows above and below: what lies beyond the margin is as far
        // from the strip's own rows as a far pixel's offers are from its neighbours.
        auto sweep = [&](const auto& coverage) {
            using Coverage = std::decay_t<decltype(coverage)>;
            if (!flagFar(coverage))
                return;
            const int halo = limitPixels + 2 * kFarMargin;
            const int threads = ParallelRows::threadCount();
            const int strips = far ? std::clamp(ch / std::max(1, 4 * halo), 1, threads) : 1;
            std::atomic<bool> failed{false};
            ParallelRows::forEachBand(0, strips, qint64(cw) * ch, [&](int firstStrip, int endStrip) {
                for (int k = firstStrip; k < endStrip; ++k) {
                    const int core0 = int(qint64(ch) * k / strips);
                    const int core1 = int(qint64(ch) * (k + 1) / strips);
                    const int top = std::max(0, core0 - halo);
                    const int bottom = std::min(ch, core1 + halo);
                    const int sh = bottom - top;
                    const qsizetype sn = qsizetype(cw) * sh;
                    const qsizetype offset = qsizetype(top) * cw;
                    MallocPtr<short> distx = allocArray<short>(sn, false);
                    MallocPtr<short> disty = allocArray<short>(sn, false);
                    MallocPtr<double> dist = allocArray<double>(sn, false);
                    if (!distx || !disty || !dist) {
                        failed = true;
                        return;
                    }
                    const Coverage strip = shifted(coverage, offset);
                    runTransform(strip, ComputedGradient<Coverage>{strip, cw, sh}, cw, sh, distx.get(), disty.get(),
                                 dist.get(), far ? far.get() + offset : nullptr);
                    if (strips > 1) {
                        emitRows(dist.get(), top, core0, core1);
                    } else {
                        ParallelRows::forEachBand(0, ch, cw, [&](int first, int end) {
                            emitRows(dist.get(), 0, first, end);
                        });
                    }
                }
            });
            if (failed)
                outOfMemory = true;
        };
        // Pixels of other parts become object pixels: this part never reads them.
        auto isMine = [&](int ix, int iy) { return part.contains(ix, iy); };
        // Without partial selection values the coverage is a function of the alpha
        // alone: one byte per pixel instead of eight.
        if (!src.partial(crop)) {
            MallocPtr<uchar> alpha = allocArray<uchar>(cn, false);
            if (!alpha) {
                outOfMemory = true;
                return;
            }
            double table[256];
            for (int a = 0; a < 256; ++a)
                table[a] = coverageOf(1.0f, uchar(a));
            // Filled in parallel: the first touch of fresh pages is the costly part.
            ParallelRows::forEachBand(0, ch, cw, [&](int first, int end) {
                std::vector<float> m(static_cast<size_t>(cw));
                for (int y = first; y < end; ++y) {
                    const int iy = crop.top() + y;
                    src.maskRow(iy, crop.left(), crop.right(), m.data());
                    const uchar* a = src.alpha + qsizetype(iy) * w + crop.left();
                    uchar* line = alpha.get() + qsizetype(y) * cw;
                    const bool mineRow = iy >= part.top() && iy <= part.bottom();
                    const int mineFirst = part.left() - crop.left();
                    const int mineLast = part.right() - crop.left();
                    for (int x = 0; x < cw; ++x)
                        line[x] = m[size_t(x)] == 1.0f && mineRow && x >= mineFirst && x <= mineLast ? a[x] : uchar(0);
                }
            });
            const AlphaCoverage coverage{alpha.get(), table};
            sweep(coverage);
        } else {
            MallocPtr<double> img = allocArray<double>(cn, false);
            if (!img) {
                outOfMemory = true;
                return;
            }
            ParallelRows::forEachBand(0, ch, cw, [&](int first, int end) {
                std::vector<float> m(static_cast<size_t>(cw));
                for (int y = first; y < end; ++y) {
                    const int iy = crop.top() + y;
                    src.maskRow(iy, crop.left(), crop.right(), m.data());
                    const uchar* a = src.alpha + qsizetype(iy) * w + crop.left();
                    double* line = img.get() + qsizetype(y) * cw;
                    for (int x = 0; x < cw; ++x) {
                        const double cov = coverageOf(m[size_t(x)], a[x]);
                        line[x] = (isMine(crop.left() + x, iy) || !(cov < 1.0)) ? cov : 1.0;
                    }
                }
            });
            const double* coverage = img.get();
            sweep(coverage);
        }
    };
    if (parts.size() == 1)
        transformPart(parts.front());
    else
        QtConcurrent::blockingMap(parts, transformPart);
    if (outOfMemory)
        throw OutOfMemoryError();
    return FloatImage(w, h, out);
}

} // namespace

void computegradient(const double* img, int w, int h, double* gx, double* gy)
{
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0)
                gradientAt(img, w, k, gx[k], gy[k]);
        }
    }
}

double edgedf(double gx, double gy, double a)
{
    double df;
    if (gx == 0 || gy == 0) {
        df = 0.5 - a;
    } else {
        double glength = std::sqrt(gx * gx + gy * gy);
        if (glength > 0) {
            gx = gx / glength;
            gy = gy / glength;
        }
        gx = std::fabs(gx);
        gy = std::fabs(gy);
        if (gx < gy)
            std::swap(gx, gy);
        const double a1 = 0.5 * gy / gx;
        if (a < a1)
            df = 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
        else if (a < (1.0 - a1))
            df = (0.5 - a) * gx;
        else
            df = -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
    }
    return df;
}

double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi,
               int yi)
{
    const int closest = c - xc - yc * w;
    const double a = clampCoverage(img[closest]);
    if (a == 0.0)
        return kFar;
    const double dx = xi;
    const double dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    double df;
    if (di == 0)
        df = edgedf(gximg[closest], gyimg[closest], a);
    else
        df = edgedf(dx, dy, a);
    return di + df;
}

void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist)
{
    runTransform(img, ArrayGradient{gx, gy}, w, h, distx, disty, dist);
}

void edtaa3W1(const double* img, const double* gx, const double* gy, int h, short* disty, double* dist)
{
    edtaa3Line(img, ArrayGradient{gx, gy}, h, disty, dist);
}

void edtaa3H1(const double* img, const double* gx, const double* gy, int w, short* distx, double* dist)
{
    edtaa3Line(img, ArrayGradient{gx, gy}, w, distx, dist);
}

QImage DistanceField::reduceSemiTransparentParts(const QImage& image)
{
    // Only 32-bit images can take the new alpha byte in place.
    QImage result = as32BitWithAlpha(image);
    if (result.isNull())
        return result;
    const cv::Mat alpha = OpenCVImageConversion::qImage2MatAlpha(result);
    cv::Mat opaque;
    cv::threshold(alpha, opaque, 0, 255, cv::THRESH_BINARY);
    cv::Mat eroded;
    cv::erode(opaque, eroded, cv::Mat(), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::Mat newAlpha;
    cv::max(eroded, alpha, newAlpha);

    result.detach();
    uchar* bits = result.bits();
    if (!bits)
        throw OutOfMemoryError();
    const int w = result.width();
    const int h = result.height();
    const qsizetype bpl = result.bytesPerLine();
    ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            quint32* line = reinterpret_cast<quint32*>(bits + y * bpl);
            const uchar* a = newAlpha.ptr<uchar>(y);
            for (int x = 0; x < w; ++x)
                line[x] = (line[x] & 0x00ffffffu) | (quint32(a[x]) << 24);
        }
    });
    return result;
}

QImage DistanceField::addBorder(const QImage& image, BorderType type, int n)
{
    QImage result = image.copy(QRect(-n, -n, image.width() + 2 * n, image.height() + 2 * n));
    if (type != BorderRepeat || n <= 0 || result.isNull() || image.isNull())
        return result;
    const int w = result.width();
    const int h = result.height();
    const int depth = result.depth();
    if (depth < 8) {
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < n; ++y) {
                result.setPixel(x, y, result.pixelIndex(x, n));
                result.setPixel(x, h - 1 - y, result.pixelIndex(x, h - 1 - n));
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < n; ++x) {
                result.setPixel(x, y, result.pixelIndex(n, y));
                result.setPixel(w - 1 - x, y, result.pixelIndex(w - 1 - n, y));
            }
        }
        return result;
    }
    const int bpp = depth / 8;
    const qsizetype rowBytes = qsizetype(w) * bpp;
    for (int y = 0; y < n; ++y) {
        std::memcpy(result.scanLine(y), result.constScanLine(n), size_t(rowBytes));
        std::memcpy(result.scanLine(h - 1 - y), result.constScanLine(h - 1 - n), size_t(rowBytes));
    }
    for (int y = 0; y < h; ++y) {
        uchar* line = result.scanLine(y);
        for (int x = 0; x < n; ++x) {
            std::memcpy(line + x * bpp, line + n * bpp, size_t(bpp));
            std::memcpy(line + (w - 1 - x) * bpp, line + (w - 1 - n) * bpp, size_t(bpp));
        }
    }
    return result;
}

auto DistanceField::distanceField(const double* coverage, int w, int h) -> std::unique_ptr<double[], FreeDeleter>
{
    const qsizetype n = qsizetype(w) * h;
    MallocPtr<double> gx = allocArray<double>(n, true);
    MallocPtr<double> gy = allocArray<double>(n, true);
    MallocPtr<short> distx = allocArray<short>(n, false);
    MallocPtr<short> disty = allocArray<short>(n, false);
    MallocPtr<double> dist = allocArray<double>(n, true);
    if (!gx || !gy || !distx || !disty || !dist)
        return nullptr;
    computegradient(coverage, w, h, gx.get(), gy.get());
    edtaa3(coverage, gx.get(), gy.get(), w, h, distx.get(), disty.get(), dist.get());
    return dist;
}

FloatImage DistanceField::distanceField(const QImage& image, const FloatImage& mask)
{
    const int w = mask.width();
    const int h = mask.height();
    const QImage src = as32BitWithAlpha(image);
    const int iw = src.width();
    const int ih = src.height();
    const uchar* srcBits = src.constBits();
    const qsizetype srcBpl = src.bytesPerLine();
    MallocPtr<uchar> alpha = allocArray<uchar>(qsizetype(std::max(0, w)) * std::max(0, h), false);
    if (!alpha)
        throw OutOfMemoryError();
    // Outside a smaller image counts as transparent.
    ParallelRows::forEachBand(0, std::max(0, h), w, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uchar* line = alpha.get() + qsizetype(y) * w;
            const auto* in = y < ih ? reinterpret_cast<const quint32*>(srcBits + y * srcBpl) : nullptr;
            for (int x = 0; x < w; ++x)
                line[x] = in && x < iw ? uchar(in[x] >> 24) : 0;
        }
    });
    return transformField(FieldSource{w, h, alpha.get(), mask.constData(), w, h, 0});
}

FloatImage DistanceField::outlineDistanceField(const QImage& image, const FloatImage& mask, BorderType type,
                                               float limit)
{
    const QImage src = as32BitWithAlpha(image);
    const int iw = src.width();
    const int ih = src.height();
    const bool masked = !mask.isEmpty();
    // The field has the bordered mask's size; without a mask, the bordered image's.
    const int w = (masked ? mask.width() : iw) + 2;
    const int h = (masked ? mask.height() : ih) + 2;
    MallocPtr<uchar> alpha = allocArray<uchar>(qsizetype(w) * h, false);
    if (!alpha)
        throw OutOfMemoryError();
    const uchar* srcBits = src.constBits();
    const qsizetype srcBpl = src.bytesPerLine();
    const bool repeat = type == BorderRepeat && iw > 0 && ih > 0;
    std::atomic<bool> outOfMemory{false};
    ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
        std::unique_ptr<uchar[]> reduced(new (std::nothrow) uchar[size_t(std::max(1, iw))]);
        std::unique_ptr<uchar[]> column(new (std::nothrow) uchar[size_t(std::max(1, iw))]);
        if (!reduced || !column) {
            outOfMemory = true;
            return;
        }
        auto alphaLine = [&](int iy) { return reinterpret_cast<const quint32*>(srcBits + iy * srcBpl); };
        for (int y = first; y < end; ++y) {
            uchar* line = alpha.get() + qsizetype(y) * w;
            int iy = y - 1;
            if (repeat)
                iy = std::clamp(iy, 0, ih - 1);
            if (iy < 0 || iy >= ih || y >= ih + 2) {
                std::memset(line, 0, size_t(w));
                continue;
            }
            // The fringe: an alpha above 0 whose 3 x 3 neighbours inside the image all
            // have alpha above 0 becomes opaque, as thresholding, eroding and taking
            // the maximum with the alpha before would make it.
            const quint32* at = alphaLine(iy);
            const quint32* above = iy > 0 ? alphaLine(iy - 1) : nullptr;
            const quint32* below = iy < ih - 1 ? alphaLine(iy + 1) : nullptr;
            for (int x = 0; x < iw; ++x)
                column[size_t(x)] = (at[x] >> 24) != 0 && (!above || (above[x] >> 24) != 0)
                                    && (!below || (below[x] >> 24) != 0);
            for (int x = 0; x < iw; ++x) {
                const bool solid = column[size_t(x)] && (x == 0 || column[size_t(x - 1)])
                                   && (x == iw - 1 || column[size_t(x + 1)]);
                reduced[size_t(x)] = solid ? uchar(255) : uchar(at[x] >> 24);
            }
            // Columns past the bordered image (a wider mask) read as transparent.
            const int inner = std::min(iw, w - 1);
            line[0] = repeat ? reduced[0] : uchar(0);
            std::memcpy(line + 1, reduced.get(), size_t(inner));
            for (int x = inner + 1; x < w; ++x)
                line[x] = repeat && x == iw + 1 ? reduced[size_t(iw - 1)] : uchar(0);
        }
    });
    if (outOfMemory)
        throw OutOfMemoryError();
    // The mask grows by its edge samples, truncated, as FloatImage::addBorder repeats them.
    return transformField(FieldSource{w, h, alpha.get(), masked ? mask.constData() : nullptr, w - 2, h - 2, 1},
                          limit);
}

QList<float> DistanceField::calculateContour(int n, float height)
{
    QList<float> table;
    if (n <= 0)
        return table;
    table.resize(n);
    for (int i = 0; i < n; ++i)
        table[i] = float(std::sin(std::acos(1.0 - double(i) / n)) * height);
    return table;
}

namespace {

// The height of one distance over a profile table of n entries.
inline float heightOf(float dist, float width, float height, const float* t, int n)
{
    if (dist >= width)
        return height;
    const float scaled = 100 * dist;
    // Negative or undefined distances read the edge of the profile; an index
    // past the table (also one too large for an int) is the full height.
    if (!(scaled >= 0))
        return n > 0 ? t[0] : height;
    return scaled < float(n) ? t[int(scaled)] : height;
}

#if defined(__x86_64__) && defined(__GNUC__)
// heightOf for eight samples at a time; returns how many it did.
__attribute__((target("avx2"))) int heightsAvx2(const float* s, float* d, int count, float width, float height,
                                                 const float* t, int n)
{
    const __m256 widths = _mm256_set1_ps(width);
    const __m256 heights = _mm256_set1_ps(height);
    const __m256 hundred = _mm256_set1_ps(100.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 entries = _mm256_set1_ps(float(n));
    // Most samples lie past the rim or outside the sprite.
    const __m256 edge = n > 0 ? _mm256_set1_ps(t[0]) : heights;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 dist = _mm256_loadu_ps(s + i);
        const __m256 full = _mm256_cmp_ps(dist, widths, _CMP_GE_OQ);
        const int fullLanes = _mm256_movemask_ps(full);
        if (fullLanes == 0xff) {
            _mm256_storeu_ps(d + i, heights);
            continue;
        }
        const __m256 scaled = _mm256_mul_ps(hundred, dist);
        const __m256 inside = _mm256_cmp_ps(scaled, zero, _CMP_GE_OQ);
        // Below zero or undefined: index 0; past the table: the full height.
        const __m256 index = _mm256_and_ps(scaled, inside);
        if (fullLanes == 0 && _mm256_movemask_ps(_mm256_cmp_ps(index, zero, _CMP_EQ_OQ)) == 0xff) {
            _mm256_storeu_ps(d + i, edge);
            continue;
        }
        const __m256 inTable = _mm256_cmp_ps(index, entries, _CMP_LT_OQ);
        const __m256i indices = _mm256_cvttps_epi32(_mm256_and_ps(index, inTable));
        const __m256 read = _mm256_mask_i32gather_ps(heights, t, indices, _mm256_andnot_ps(full, inTable), 4);
        _mm256_storeu_ps(d + i, _mm256_blendv_ps(read, heights, full));
    }
    return i;
}

// Static initialisers may run before the library has looked at the processor.
const bool hasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// Heights of count samples sl into dl, which may be sl itself.
void heightsOfRow(const float* sl, float* dl, int count, float width, float height, const float* t, int n)
{
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2)
        x = heightsAvx2(sl, dl, count, width, height, t, n);
#endif
    for (; x < count; ++x)
        dl[x] = heightOf(sl[x], width, height, t, n);
}

// Heights of the samples src into dst, which may be src itself.
void heightsOf(const float* s, float* d, int w, int h, float width, float height)
{
    const int n = int(100 * width);
    const QList<float> table = DistanceField::calculateContour(n, height);
    const float* t = table.constData();
    ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            heightsOfRow(s + qsizetype(y) * w, d + qsizetype(y) * w, w, width, height, t, n);
    });
}

} // namespace

DistanceField::HeightProfile::HeightProfile(float width, float height)
    : mWidth(width), mHeight(height), mTable(calculateContour(int(100 * width), height))
{
}

void DistanceField::HeightProfile::heights(const float* distances, float* heights, int count) const
{
    heightsOfRow(distances, heights, count, mWidth, mHeight, mTable.constData(), int(100 * mWidth));
}

void DistanceField::HeightProfile::flatStretches(const float* distances, int count, int minLength,
                                                 std::vector<Stretch>& stretches) const
{
    stretches.clear();
    // Kinds of 8 samples: 1 all full, 2 all at the edge, 0 mixed.
#if defined(__x86_64__) && defined(__GNUC__)
    const __m128 width = _mm_set1_ps(mWidth);
    const __m128 zero = _mm_setzero_ps();
    auto kindOf = [&](int x) {
        const __m128 a = _mm_loadu_ps(distances + x);
        const __m128 b = _mm_loadu_ps(distances + x + 4);
        if ((_mm_movemask_ps(_mm_cmpge_ps(a, width)) & _mm_movemask_ps(_mm_cmpge_ps(b, width))) == 15)
            return 1;
        // Not above zero, NaN included.
        if ((_mm_movemask_ps(_mm_cmpngt_ps(a, zero)) & _mm_movemask_ps(_mm_cmpngt_ps(b, zero))) == 15)
            return 2;
        return 0;
    };
#else
    auto kindOf = [&](int x) {
        bool full = true;
        bool edge = true;
        for (int i = 0; i < 8; ++i) {
            full = full && distances[x + i] >= mWidth;
            edge = edge && !(distances[x + i] > 0);
        }
        return full ? 1 : edge ? 2 : 0;
    };
#endif
    const int chunks = count / 8;
    for (int c = 0; c < chunks;) {
        const int kind = kindOf(c * 8);
        int end = c + 1;
        while (kind != 0 && end < chunks && kindOf(end * 8) == kind)
            ++end;
        if (kind != 0 && (end - c) * 8 >= minLength)
            stretches.push_back({c * 8, end * 8, kind == 1});
        c = end;
    }
    // The samples past the last whole 8 (a bordered field's last columns)
    // join the stretch before them where they fit it.
    const int tail = chunks * 8;
    if (tail < count && !stretches.empty() && stretches.back().to == tail) {
        const bool full = stretches.back().full;
        bool same = true;
        for (int x = tail; x < count && same; ++x)
            same = full ? distances[x] >= mWidth : !(distances[x] > 0);
        if (same)
            stretches.back().to = count;
    }
}

FloatImage DistanceField::distanceFieldToHeightField(const FloatImage& distances, float width, float height)
{
    FloatImage heights;
    distanceFieldToHeightField(distances, width, height, heights);
    return heights;
}

void DistanceField::distanceFieldToHeightField(const FloatImage& distances, float width, float height,
                                               FloatImage& target)
{
    const int w = distances.width();
    const int h = distances.height();
    const QList<float> src = distances.pixels();
    if (src.size() < qsizetype(w) * h) {
        // A list shorter than the image: heights of what is there, zero-padded.
        QList<float> out(qsizetype(w) * h, 0.0f);
        heightsOf(src.constData(), out.data(), int(src.size()), 1, width, height);
        target = FloatImage(w, h, out);
        return;
    }
    // A target that shares the distances is never detached, so it gets a block of its own.
    FreshPixels::reuseOrAllocate(target, w, h);
    heightsOf(src.constData(), target.data(), w, h, width, height);
}

FloatImage DistanceField::distanceFieldToHeightField(FloatImage&& distances, float width, float height)
{
    if (!distances.isDetached() || distances.pixels().size() != qsizetype(distances.width()) * distances.height())
        return distanceFieldToHeightField(static_cast<const FloatImage&>(distances), width, height);
    FloatImage heights = std::move(distances);
    heightsOf(heights.constData(), heights.data(), heights.width(), heights.height(), width, height);
    return heights;
}
