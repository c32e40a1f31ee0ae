#include "imaging/blur.h"

#include "imaging/freshpixels.h"
#include "imaging/parallelrows.h"


#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMARETTO_BLUR_X86 1
#endif

// The blur gives the same bits as cv::GaussianBlur with the same kernel and
// replicated borders: rows first, into float, then columns, each output a
// chain of fused multiply-adds in the order that library's separable filter
// uses on processors with FMA (found by comparing, kept by the tests). Each
// thread takes a band of rows, filters the rows of its band and the kernel's
// halo into a ring of kernel-height float rows that stays in cache, and writes
// every finished row straight back into the image: no full-size temporaries.

namespace {

// The weights of one direction; one weight of 1 where OpenCV leaves a
// direction out (an image one pixel wide or high).
struct Weights
{
    std::vector<float> w;
    int size() const { return int(w.size()); }
    int reach() const { return int(w.size()) / 2; }
};

Weights gaussianWeights(int kernel, double sigma, bool skip)
{
    Weights weights;
    if (skip) {
        weights.w = {1.0f};
        return weights;
    }
    const cv::Mat k = cv::getGaussianKernel(kernel, sigma, CV_32F);
    weights.w.assign(k.ptr<float>(), k.ptr<float>() + kernel);
    return weights;
}

// Both directions' weights for a radius, and whether single-channel rows take
// OpenCV's filter for three or five weights.
struct PlaneWeights
{
    Weights across;
    Weights down;
    bool smallRows = false;
};

PlaneWeights planeWeights(int w, int h, double radius)
{
    const int kernel = Blur::kernelSizeForRadius(radius);
    PlaneWeights weights{gaussianWeights(kernel, radius / 2, w == 1), gaussianWeights(kernel, radius / 2, h == 1)};
    weights.smallRows = weights.across.size() > 1 && weights.across.size() <= 5;
    return weights;
}

// ---------------------------------------------------------------------------
// Row and column passes. Every variant computes each value with the same
// operations in the same order, so the vector widths give the same bits.

// out[i] = sum over t of w[t] * in[i + t * step], fused from zero upwards.
void rowChainScalar(const float* in, float* out, int from, int n, int step, const float* w, int k)
{
    for (int i = from; i < n; ++i) {
        float s = 0.0f;
        for (int t = 0; t < k; ++t)
            s = std::fma(w[t], in[i + t * step], s);
        out[i] = s;
    }
}

// Three or five weights on single-channel floats: the pair next to the centre
// first, then the centre, then the outer pair. x and w point at the centre.
inline float smallRowValue(const float* x, const float* w, int k)
{
    float s = (x[-1] + x[1]) * w[1];
    s = std::fma(x[0], w[0], s);
    if (k == 5)
        s = std::fma(w[2], x[-2] + x[2], s);
    return s;
}

void rowSmallScalar(const float* in, float* out, int from, int n, const float* w, int k)
{
    const int c = k / 2;
    for (int i = from; i < n; ++i)
        out[i] = smallRowValue(in + i + c, w + c, k);
}

// The last sample of an odd row of single-channel floats: the centre first, then the pairs.
float smallRowLastValue(const float* x, const float* w, int k)
{
    const int c = k / 2;
    float s = x[c] * w[c];
    for (int j = 1; j <= c; ++j)
        s = std::fma(w[c + j], x[c - j] + x[c + j], s);
    return s;
}

// Columns: the centre row times its weight, then each symmetric pair of rows
// summed and fused in, from the centre outwards.
inline float columnValue(const float* const* rows, const float* w, int k, int i)
{
    const int c = k / 2;
    float s = w[c] * rows[c][i];
    for (int j = 1; j <= c; ++j)
        s = std::fma(w[c + j], rows[c - j][i] + rows[c + j][i], s);
    // OpenCV's filter for three or five rows adds its zero offset last, which
    // turns a sum of -0 into +0.
    if (k == 3 || k == 5)
        s += 0.0f;
    return s;
}

inline qint16 roundToSlope(float v)
{
    // Nearest, ties to even, then saturated: as OpenCV converts float to 16 bits.
    const float r = std::nearbyint(v);
    return qint16(std::clamp(r, -32768.0f, 32767.0f));
}

void columnScalar(const float* const* rows, const float* w, int k, float* out, int from, int n)
{
    for (int i = from; i < n; ++i)
        out[i] = columnValue(rows, w, k, i);
}

void columnScalar(const float* const* rows, const float* w, int k, qint16* out, int from, int n)
{
    for (int i = from; i < n; ++i)
        out[i] = roundToSlope(columnValue(rows, w, k, i));
}

void toFloatScalar(const qint16* in, float* out, int from, int n)
{
    for (int i = from; i < n; ++i)
        out[i] = float(in[i]);
}

// A row of slopes as the row pass's padded input: offset j is sample
// j - halo of the row itself. Loads that reach into the edges (the border
// pixel repeated, or columns a strip before has overwritten) read small
// copies instead.
struct SlopeRow
{
    const qint16* row;
    const qint16* head; // offsets [0, headEnd + 16)
    const qint16* tail; // offsets from tailFrom on
    qsizetype halo;
    qsizetype headEnd;  // a load starting before this reads head
    qsizetype tailFrom; // a load starting after this reads tail
};

#if LUMARETTO_BLUR_X86

// ---- AVX-512 ----

// The masked forms with every lane set: the plain ones start from an undefined
// register, which GCC 12 reports as uninitialised.
constexpr __mmask16 all = 0xffff;

template <int Shift>
__attribute__((target("avx512f,fma"), always_inline)) inline __m512 shiftedAvx512(__m512 lo, __m512 hi)
{
    if constexpr (Shift == 0)
        return lo;
    else
        return _mm512_castsi512_ps(
            _mm512_maskz_alignr_epi32(all, _mm512_castps_si512(hi), _mm512_castps_si512(lo), Shift));
}

// Taps T.. of one group of taps that all start in the same aligned vector.
template <int Step, int T>
__attribute__((target("avx512f,fma"), always_inline)) inline void groupTapsAvx512(__m512 (&a)[8], const __m512 (&v)[9],
                                                                                 const float* w, int left)
{
    if constexpr (T < 16 / Step) {
        if (T < left) {
            const __m512 wt = _mm512_set1_ps(w[T]);
#pragma GCC unroll 8
            for (int u = 0; u < 8; ++u)
                a[u] = _mm512_fmadd_ps(wt, shiftedAvx512<Step * T>(v[u], v[u + 1]), a[u]);
            groupTapsAvx512<Step, T + 1>(a, v, w, left);
        }
    }
}

// Eight vectors of output from aligned loads: tap t reads the input shifted by
// t * step samples, made from two aligned vectors, which costs less than a load
// that straddles two cache lines. Reads up to 16 samples past the input's end.
// ahead (or null): the same stretch of another row, aheadBytes per sample, is
// fetched into the cache along the way.
template <int Step>
__attribute__((target("avx512f,fma"))) int rowChainAlignedAvx512(const float* in, float* out, int n, const float* w,
                                                                 int k, const char* ahead, int aheadBytes)
{
    constexpr int group = 16 / Step;
    int i = 0;
    for (; i + 128 <= n; i += 128) {
        if (ahead) {
            const char* p = ahead + qsizetype(i) * aheadBytes;
            for (int b = 0; b < 128 * aheadBytes; b += 64)
                _mm_prefetch(p + b, _MM_HINT_T0);
        }
        __m512 a[8];
#pragma GCC unroll 8
        for (int u = 0; u < 8; ++u)
            a[u] = _mm512_setzero_ps();
        for (int t0 = 0; t0 < k; t0 += group) {
            const float* base = in + i + Step * t0;
            __m512 v[9];
#pragma GCC unroll 9
            for (int u = 0; u < 9; ++u)
                v[u] = _mm512_load_ps(base + 16 * u);
            groupTapsAvx512<Step, 0>(a, v, w + t0, k - t0);
        }
#pragma GCC unroll 8
        for (int u = 0; u < 8; ++u)
            _mm512_storeu_ps(out + i + 16 * u, a[u]);
    }
    return i;
}

// The row pass's input, 16 floats at a time from an offset: a padded row of floats.
struct FloatRow
{
    const float* in; // aligned to 64 bytes

    __attribute__((target("avx512f"), always_inline)) __m512 at(qsizetype j) const { return _mm512_load_ps(in + j); }
};

// A row of slopes read by the row pass (SlopeRow) without converting it first.
struct SampleRow
{
    SlopeRow r;

    __attribute__((target("avx512f"), always_inline)) __m512 at(qsizetype j) const
    {
        const qint16* base = r.row;
        qsizetype offset = j - r.halo;
        if (j < r.headEnd) {
            base = r.head;
            offset = j;
        }
        if (j > r.tailFrom) {
            base = r.tail;
            offset = j - r.tailFrom;
        }
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + offset));
        return _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_cvtepi16_epi32(all, v));
    }
};

// Two interleaved channels (step 2): tap 8q + T of output vector u reads the
// same shifted vector as tap T of vector u + q. Going once through the input
// vectors, each shift is made once and handed to every output it serves, and
// every output still takes its taps in order. Four stretches of the row go
// side by side, so enough sums are under way at once to hide the latency of
// each one's chain. Returns how many samples it made: four stretches of whole
// blocks from the start.
template <int K, class Row>
__attribute__((target("avx512f,fma"))) int rowPairsAvx512(const Row& in, float* out, int n, const float* w,
                                                           const char* ahead, int aheadBytes)
{
    constexpr int Q = (K + 7) / 8; // groups of eight taps
    constexpr int B = 4;           // output vectors per stretch and block
    constexpr int P = 4;           // stretches
    const int seg = (n / P) / (16 * B) * (16 * B);
    for (int i = 0; i < seg; i += 16 * B) {
        qsizetype base[P];
        __m512 a[P][B], lo[P];
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) {
            base[p] = qsizetype(i) + qsizetype(p) * seg;
            if (ahead) {
                const char* line = ahead + qsizetype(i + p * seg) * aheadBytes;
                for (int b = 0; b < 16 * B * aheadBytes; b += 64)
                    _mm_prefetch(line + b, _MM_HINT_T0);
            }
#pragma GCC unroll 4
            for (int u = 0; u < B; ++u)
                a[p][u] = _mm512_setzero_ps();
            lo[p] = in.at(base[p]);
        }
#pragma GCC unroll 16
        for (int m = 0; m < B + Q - 1; ++m) {
            __m512 hi[P];
#pragma GCC unroll 4
            for (int p = 0; p < P; ++p)
                hi[p] = in.at(base[p] + 16 * (m + 1));
#pragma GCC unroll 8
            for (int T = 0; T < 8; ++T) {
                bool used = false;
#pragma GCC unroll 8
                for (int q = 0; q < Q; ++q)
                    used = used || (m - q >= 0 && m - q < B && 8 * q + T < K);
                if (!used)
                    continue;
#pragma GCC unroll 4
                for (int p = 0; p < P; ++p) {
                    __m512 x;
                    switch (T) {
                    case 0: x = lo[p]; break;
                    case 1: x = shiftedAvx512<2>(lo[p], hi[p]); break;
                    case 2: x = shiftedAvx512<4>(lo[p], hi[p]); break;
                    case 3: x = shiftedAvx512<6>(lo[p], hi[p]); break;
                    case 4: x = shiftedAvx512<8>(lo[p], hi[p]); break;
                    case 5: x = shiftedAvx512<10>(lo[p], hi[p]); break;
                    case 6: x = shiftedAvx512<12>(lo[p], hi[p]); break;
                    default: x = shiftedAvx512<14>(lo[p], hi[p]); break;
                    }
#pragma GCC unroll 8
                    for (int q = 0; q < Q; ++q) {
                        const int u = m - q;
                        if (u >= 0 && u < B && 8 * q + T < K)
                            a[p][u] = _mm512_fmadd_ps(_mm512_set1_ps(w[8 * q + T]), x, a[p][u]);
                    }
                }
            }
#pragma GCC unroll 4
            for (int p = 0; p < P; ++p) {
                lo[p] = hi[p];
                // Output m - (Q - 1) has all its taps.
                if (m - (Q - 1) >= 0)
                    _mm512_storeu_ps(out + i + p * seg + 16 * (m - (Q - 1)), a[p][m - (Q - 1)]);
            }
        }
    }
    return P * seg;
}

// rowPairsAvx512 for the odd kernels of 7 to 33 weights, by k / 2 - 3.
template <class Row>
using RowPairs = int (*)(const Row&, float*, int, const float*, const char*, int);

template <class Row, int... C>
constexpr std::array<RowPairs<Row>, sizeof...(C)> rowPairsTable(std::integer_sequence<int, C...>)
{
    return {&rowPairsAvx512<2 * (C + 3) + 1, Row>...};
}

template <class Row>
constexpr auto rowPairsAvx512ByReach = rowPairsTable<Row>(std::make_integer_sequence<int, 14>());

template <class Row>
int rowPairsByKernel(const Row& in, float* out, int n, const float* w, int k, const char* ahead, int aheadBytes)
{
    if (k % 2 == 1 && k / 2 >= 3 && k / 2 - 3 < int(rowPairsAvx512ByReach<Row>.size()))
        return rowPairsAvx512ByReach<Row>[size_t(k / 2 - 3)](in, out, n, w, ahead, aheadBytes);
    return 0;
}

__attribute__((target("avx512f,fma"))) void rowChainAvx512(const float* in, float* out, int n, int step,
                                                            const float* w, int k, const char* ahead = nullptr,
                                                            int aheadBytes = 0)
{
    int i = 0;
    if ((reinterpret_cast<quintptr>(in) & 63) == 0) {
        if (step == 1) {
            i = rowChainAlignedAvx512<1>(in, out, n, w, k, ahead, aheadBytes);
        } else if (step == 2) {
            i = rowPairsByKernel(FloatRow{in}, out, n, w, k, ahead, aheadBytes);
            // Whole blocks of 64 keep the rest of the input aligned.
            i += rowChainAlignedAvx512<2>(in + i, out + i, n - i, w, k,
                                          ahead ? ahead + qsizetype(i) * aheadBytes : nullptr, aheadBytes);
        }
    }
    for (; i + 16 <= n; i += 16) {
        __m512 a = _mm512_setzero_ps();
        const float* p = in + i;
        for (int t = 0; t < k; ++t, p += step)
            a = _mm512_fmadd_ps(_mm512_set1_ps(w[t]), _mm512_loadu_ps(p), a);
        _mm512_storeu_ps(out + i, a);
    }
    rowChainScalar(in, out, i, n, step, w, k);
}

__attribute__((target("avx512f,fma"))) void rowSmallAvx512(const float* in, float* out, int n, const float* w,
                                                            int k)
{
    const int c = k / 2;
    const __m512 w0 = _mm512_set1_ps(w[c]);
    const __m512 w1 = _mm512_set1_ps(w[c + 1]);
    const __m512 w2 = _mm512_set1_ps(k == 5 ? w[c + 2] : 0.0f);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const float* x = in + i + c;
        __m512 s = _mm512_mul_ps(_mm512_add_ps(_mm512_loadu_ps(x - 1), _mm512_loadu_ps(x + 1)), w1);
        s = _mm512_fmadd_ps(_mm512_loadu_ps(x), w0, s);
        if (k == 5)
            s = _mm512_fmadd_ps(w2, _mm512_add_ps(_mm512_loadu_ps(x - 2), _mm512_loadu_ps(x + 2)), s);
        _mm512_storeu_ps(out + i, s);
    }
    rowSmallScalar(in, out, i, n, w, k);
}

// stream: out is aligned to the store's size and is written past the caches.
template <class Out>
__attribute__((target("avx512f,fma"), always_inline)) inline void storeAvx512(Out* out, __m512 v, int k, bool stream)
{
    if constexpr (std::is_same_v<Out, float>) {
        const __m512 r = (k == 3 || k == 5) ? _mm512_add_ps(v, _mm512_setzero_ps()) : v;
        if (stream)
            _mm512_stream_ps(out, r);
        else
            _mm512_storeu_ps(out, r);
    } else {
        const __m256i r = _mm512_maskz_cvtsepi32_epi16(
            all, _mm512_maskz_cvt_roundps_epi32(all, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        if (stream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out), r);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), r);
    }
}

template <class Out>
__attribute__((target("avx512f,fma"))) void columnAvx512(const float* const* rows, const float* w, int k, Out* out,
                                                          int n, bool stream)
{
    const int c = k / 2;
    const __m512 wc = _mm512_set1_ps(w[c]);
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const float* m = rows[c] + i;
        __m512 a0 = _mm512_mul_ps(wc, _mm512_loadu_ps(m));
        __m512 a1 = _mm512_mul_ps(wc, _mm512_loadu_ps(m + 16));
        __m512 a2 = _mm512_mul_ps(wc, _mm512_loadu_ps(m + 32));
        __m512 a3 = _mm512_mul_ps(wc, _mm512_loadu_ps(m + 48));
        for (int j = 1; j <= c; ++j) {
            const __m512 wj = _mm512_set1_ps(w[c + j]);
            const float* u = rows[c - j] + i;
            const float* d = rows[c + j] + i;
            a0 = _mm512_fmadd_ps(wj, _mm512_add_ps(_mm512_loadu_ps(u), _mm512_loadu_ps(d)), a0);
            a1 = _mm512_fmadd_ps(wj, _mm512_add_ps(_mm512_loadu_ps(u + 16), _mm512_loadu_ps(d + 16)), a1);
            a2 = _mm512_fmadd_ps(wj, _mm512_add_ps(_mm512_loadu_ps(u + 32), _mm512_loadu_ps(d + 32)), a2);
            a3 = _mm512_fmadd_ps(wj, _mm512_add_ps(_mm512_loadu_ps(u + 48), _mm512_loadu_ps(d + 48)), a3);
        }
        storeAvx512(out + i, a0, k, stream);
        storeAvx512(out + i + 16, a1, k, stream);
        storeAvx512(out + i + 32, a2, k, stream);
        storeAvx512(out + i + 48, a3, k, stream);
    }
    for (; i + 16 <= n; i += 16) {
        __m512 a = _mm512_mul_ps(wc, _mm512_loadu_ps(rows[c] + i));
        for (int j = 1; j <= c; ++j)
            a = _mm512_fmadd_ps(_mm512_set1_ps(w[c + j]),
                                _mm512_add_ps(_mm512_loadu_ps(rows[c - j] + i), _mm512_loadu_ps(rows[c + j] + i)), a);
        storeAvx512(out + i, a, k, stream);
    }
    columnScalar(rows, w, k, out, i, n);
}

// Four output rows at once from k + 3 rows: each row is loaded from the
// level-two cache once for the four instead of once for each.
template <class Out>
__attribute__((target("avx512f,fma"))) void fourColumnsAvx512(const float* const* rows, const float* w, int k,
                                                               Out* const* out, int n, bool stream)
{
    // Output o takes rows o + c - j and o + c + j at step j: from one step to
    // the next both windows of four rows slide by one, so each step loads two
    // rows per chunk instead of eight.
    const int c = k / 2;
    const __m512 wc = _mm512_set1_ps(w[c]);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        __m512 a[2][4], lo[2][4], hi[2][4];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
            for (int o = 0; o < 4; ++o) {
                a[h][o] = _mm512_mul_ps(wc, _mm512_loadu_ps(rows[o + c] + i + 16 * h));
                if (c > 0) {
                    lo[h][o] = _mm512_loadu_ps(rows[o + c - 1] + i + 16 * h);
                    hi[h][o] = _mm512_loadu_ps(rows[o + c + 1] + i + 16 * h);
                }
            }
        }
        for (int j = 1; j <= c; ++j) {
            const __m512 wj = _mm512_set1_ps(w[c + j]);
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
                for (int o = 0; o < 4; ++o)
                    a[h][o] = _mm512_fmadd_ps(wj, _mm512_add_ps(lo[h][o], hi[h][o]), a[h][o]);
                if (j < c) {
#pragma GCC unroll 3
                    for (int o = 3; o > 0; --o)
                        lo[h][o] = lo[h][o - 1];
                    lo[h][0] = _mm512_loadu_ps(rows[c - j - 1] + i + 16 * h);
#pragma GCC unroll 3
                    for (int o = 0; o < 3; ++o)
                        hi[h][o] = hi[h][o + 1];
                    hi[h][3] = _mm512_loadu_ps(rows[c + j + 4] + i + 16 * h);
                }
            }
        }
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h)
#pragma GCC unroll 4
            for (int o = 0; o < 4; ++o)
                storeAvx512(out[o] + i + 16 * h, a[h][o], k, stream);
    }
    for (int o = 0; o < 4; ++o)
        columnScalar(rows + o, w, k, out[o], i, n);
}

// Eight output rows at once for a reach known when compiling, from the k + 7
// rows around them: each row is loaded once for the eight, and unrolled the
// two sliding windows stay in registers instead of being copied along.
template <int C, class Out>
__attribute__((target("avx512f,fma"))) void eightColumnsAvx512(const float* const* rows, const float* w,
                                                                Out* const* out, int n, bool stream)
{
    constexpr int k = 2 * C + 1;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512 a[8], lo[8], hi[8];
        const __m512 wc = _mm512_set1_ps(w[C]);
#pragma GCC unroll 8
        for (int o = 0; o < 8; ++o) {
            a[o] = _mm512_mul_ps(wc, _mm512_loadu_ps(rows[o + C] + i));
            lo[o] = _mm512_loadu_ps(rows[o + C - 1] + i);
            hi[o] = _mm512_loadu_ps(rows[o + C + 1] + i);
        }
#pragma GCC unroll 32
        for (int j = 1; j <= C; ++j) {
            const __m512 wj = _mm512_set1_ps(w[C + j]);
#pragma GCC unroll 8
            for (int o = 0; o < 8; ++o)
                a[o] = _mm512_fmadd_ps(wj, _mm512_add_ps(lo[o], hi[o]), a[o]);
            if (j < C) {
#pragma GCC unroll 8
                for (int o = 7; o > 0; --o)
                    lo[o] = lo[o - 1];
                lo[0] = _mm512_loadu_ps(rows[C - j - 1] + i);
#pragma GCC unroll 8
                for (int o = 0; o < 7; ++o)
                    hi[o] = hi[o + 1];
                hi[7] = _mm512_loadu_ps(rows[C + j + 8] + i);
            }
        }
#pragma GCC unroll 8
        for (int o = 0; o < 8; ++o)
            storeAvx512(out[o] + i, a[o], k, stream);
    }
    for (int o = 0; o < 8; ++o)
        columnScalar(rows + o, w, k, out[o], i, n);
}

// The reaches the column passes are unrolled for (kernels of 3 to 33 weights:
// smoothness and brush radii up to 16 pixels); wider kernels take the general code.
constexpr int kUnrolledReach = 16;

template <class Out>
using EightColumns = void (*)(const float* const*, const float*, Out* const*, int, bool);

template <class Out, int... C>
constexpr std::array<EightColumns<Out>, sizeof...(C)> eightColumnsTable(std::integer_sequence<int, C...>)
{
    return {&eightColumnsAvx512<C + 1, Out>...};
}

template <class Out>
constexpr auto eightColumnsAvx512ByReach = eightColumnsTable<Out>(std::make_integer_sequence<int, kUnrolledReach>());

__attribute__((target("avx512f"))) void toFloatAvx512(const qint16* in, float* out, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm512_storeu_ps(out + i, _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_cvtepi16_epi32(all, v)));
    }
    toFloatScalar(in, out, i, n);
}

// ---- AVX2 ----

__attribute__((target("avx2,fma"))) void rowChainAvx2(const float* in, float* out, int n, int step, const float* w,
                                                       int k)
{
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        __m256 a[8];
#pragma GCC unroll 8
        for (int u = 0; u < 8; ++u)
            a[u] = _mm256_setzero_ps();
        const float* p = in + i;
        for (int t = 0; t < k; ++t, p += step) {
            const __m256 wt = _mm256_set1_ps(w[t]);
#pragma GCC unroll 8
            for (int u = 0; u < 8; ++u)
                a[u] = _mm256_fmadd_ps(wt, _mm256_loadu_ps(p + 8 * u), a[u]);
        }
#pragma GCC unroll 8
        for (int u = 0; u < 8; ++u)
            _mm256_storeu_ps(out + i + 8 * u, a[u]);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 a = _mm256_setzero_ps();
        const float* p = in + i;
        for (int t = 0; t < k; ++t, p += step)
            a = _mm256_fmadd_ps(_mm256_set1_ps(w[t]), _mm256_loadu_ps(p), a);
        _mm256_storeu_ps(out + i, a);
    }
    rowChainScalar(in, out, i, n, step, w, k);
}

__attribute__((target("avx2,fma"))) void rowSmallAvx2(const float* in, float* out, int n, const float* w, int k)
{
    const int c = k / 2;
    const __m256 w0 = _mm256_set1_ps(w[c]);
    const __m256 w1 = _mm256_set1_ps(w[c + 1]);
    const __m256 w2 = _mm256_set1_ps(k == 5 ? w[c + 2] : 0.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const float* x = in + i + c;
        __m256 s = _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(x - 1), _mm256_loadu_ps(x + 1)), w1);
        s = _mm256_fmadd_ps(_mm256_loadu_ps(x), w0, s);
        if (k == 5)
            s = _mm256_fmadd_ps(w2, _mm256_add_ps(_mm256_loadu_ps(x - 2), _mm256_loadu_ps(x + 2)), s);
        _mm256_storeu_ps(out + i, s);
    }
    rowSmallScalar(in, out, i, n, w, k);
}

template <class Out>
__attribute__((target("avx2,fma"), always_inline)) inline void storeAvx2(Out* out, __m256 v, int k, bool stream)
{
    if constexpr (std::is_same_v<Out, float>) {
        const __m256 r = (k == 3 || k == 5) ? _mm256_add_ps(v, _mm256_setzero_ps()) : v;
        if (stream)
            _mm256_stream_ps(out, r);
        else
            _mm256_storeu_ps(out, r);
    } else {
        // cvtps rounds to nearest even; the pack saturates.
        const __m256i r = _mm256_cvtps_epi32(v);
        const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        if (stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out), packed);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    }
}

template <class Out>
__attribute__((target("avx2,fma"))) void columnAvx2(const float* const* rows, const float* w, int k, Out* out, int n,
                                                      bool stream)
{
    const int c = k / 2;
    const __m256 wc = _mm256_set1_ps(w[c]);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const float* m = rows[c] + i;
        __m256 a0 = _mm256_mul_ps(wc, _mm256_loadu_ps(m));
        __m256 a1 = _mm256_mul_ps(wc, _mm256_loadu_ps(m + 8));
        __m256 a2 = _mm256_mul_ps(wc, _mm256_loadu_ps(m + 16));
        __m256 a3 = _mm256_mul_ps(wc, _mm256_loadu_ps(m + 24));
        for (int j = 1; j <= c; ++j) {
            const __m256 wj = _mm256_set1_ps(w[c + j]);
            const float* u = rows[c - j] + i;
            const float* d = rows[c + j] + i;
            a0 = _mm256_fmadd_ps(wj, _mm256_add_ps(_mm256_loadu_ps(u), _mm256_loadu_ps(d)), a0);
            a1 = _mm256_fmadd_ps(wj, _mm256_add_ps(_mm256_loadu_ps(u + 8), _mm256_loadu_ps(d + 8)), a1);
            a2 = _mm256_fmadd_ps(wj, _mm256_add_ps(_mm256_loadu_ps(u + 16), _mm256_loadu_ps(d + 16)), a2);
            a3 = _mm256_fmadd_ps(wj, _mm256_add_ps(_mm256_loadu_ps(u + 24), _mm256_loadu_ps(d + 24)), a3);
        }
        storeAvx2(out + i, a0, k, stream);
        storeAvx2(out + i + 8, a1, k, stream);
        storeAvx2(out + i + 16, a2, k, stream);
        storeAvx2(out + i + 24, a3, k, stream);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 a = _mm256_mul_ps(wc, _mm256_loadu_ps(rows[c] + i));
        for (int j = 1; j <= c; ++j)
            a = _mm256_fmadd_ps(_mm256_set1_ps(w[c + j]),
                                _mm256_add_ps(_mm256_loadu_ps(rows[c - j] + i), _mm256_loadu_ps(rows[c + j] + i)), a);
        storeAvx2(out + i, a, k, stream);
    }
    columnScalar(rows, w, k, out, i, n);
}

template <int Reach, class Out>
__attribute__((target("avx2,fma"))) void fourColumnsAvx2(const float* const* rows, const float* w, int k,
                                                          Out* const* out, int n, bool stream)
{
    // As the AVX-512 path: two sliding windows of four rows. With the reach
    // known when compiling (Reach > 0) the steps unroll and the windows stay
    // in registers.
    const int c = Reach > 0 ? Reach : k / 2;
    const __m256 wc = _mm256_set1_ps(w[c]);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 a[4], lo[4], hi[4];
#pragma GCC unroll 4
        for (int o = 0; o < 4; ++o) {
            a[o] = _mm256_mul_ps(wc, _mm256_loadu_ps(rows[o + c] + i));
            if (c > 0) {
                lo[o] = _mm256_loadu_ps(rows[o + c - 1] + i);
                hi[o] = _mm256_loadu_ps(rows[o + c + 1] + i);
            }
        }
#pragma GCC unroll 32
        for (int j = 1; j <= c; ++j) {
            const __m256 wj = _mm256_set1_ps(w[c + j]);
#pragma GCC unroll 4
            for (int o = 0; o < 4; ++o)
                a[o] = _mm256_fmadd_ps(wj, _mm256_add_ps(lo[o], hi[o]), a[o]);
            if (j < c) {
#pragma GCC unroll 3
                for (int o = 3; o > 0; --o)
                    lo[o] = lo[o - 1];
                lo[0] = _mm256_loadu_ps(rows[c - j - 1] + i);
#pragma GCC unroll 3
                for (int o = 0; o < 3; ++o)
                    hi[o] = hi[o + 1];
                hi[3] = _mm256_loadu_ps(rows[c + j + 4] + i);
            }
        }
#pragma GCC unroll 4
        for (int o = 0; o < 4; ++o)
            storeAvx2(out[o] + i, a[o], k, stream);
    }
    for (int o = 0; o < 4; ++o)
        columnScalar(rows + o, w, k, out[o], i, n);
}

template <class Out>
using FourColumns = void (*)(const float* const*, const float*, int, Out* const*, int, bool);

template <class Out, int... C>
constexpr std::array<FourColumns<Out>, sizeof...(C)> fourColumnsAvx2Table(std::integer_sequence<int, C...>)
{
    return {&fourColumnsAvx2<C + 1, Out>...};
}

template <class Out>
constexpr auto fourColumnsAvx2ByReach = fourColumnsAvx2Table<Out>(std::make_integer_sequence<int, kUnrolledReach>());

__attribute__((target("avx2"))) void toFloatAvx2(const qint16* in, float* out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm256_storeu_ps(out + i, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v)));
    }
    toFloatScalar(in, out, i, n);
}

#endif

enum class Simd { None, Avx2, Avx512 };

std::atomic<int> simdLimit{2};

Simd simdLevel()
{
#if LUMARETTO_BLUR_X86
    static const Simd supported = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return Simd::Avx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return Simd::Avx2;
        return Simd::None;
    }();
    return Simd(std::min(int(supported), simdLimit.load()));
#else
    return Simd::None;
#endif
}

void rowChain(Simd simd, const float* in, float* out, int n, int step, const float* w, int k,
              const char* ahead = nullptr, int aheadBytes = 0)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return rowChainAvx512(in, out, n, step, w, k, ahead, aheadBytes);
    if (simd == Simd::Avx2)
        return rowChainAvx2(in, out, n, step, w, k);
#endif
    rowChainScalar(in, out, 0, n, step, w, k);
}

// The row pass reading a row of slopes as it is, where a vector path does;
// returns how many outputs it made from the start.
int rowPairsFromSlopes(Simd simd, const SlopeRow& row, float* out, int n, const float* w, int k, const char* ahead,
                       int aheadBytes)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return rowPairsByKernel(SampleRow{row}, out, n, w, k, ahead, aheadBytes);
#else
    Q_UNUSED(simd);
    Q_UNUSED(row);
    Q_UNUSED(out);
    Q_UNUSED(n);
    Q_UNUSED(w);
    Q_UNUSED(k);
    Q_UNUSED(ahead);
    Q_UNUSED(aheadBytes);
#endif
    return 0;
}

void rowSmall(Simd simd, const float* in, float* out, int n, const float* w, int k)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return rowSmallAvx512(in, out, n, w, k);
    if (simd == Simd::Avx2)
        return rowSmallAvx2(in, out, n, w, k);
#endif
    rowSmallScalar(in, out, 0, n, w, k);
}

// stream (vector paths only): out is aligned to a vector of output and written past the caches.
template <class Out>
void column(Simd simd, const float* const* rows, const float* w, int k, Out* out, int n, bool stream)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return columnAvx512(rows, w, k, out, n, stream);
    if (simd == Simd::Avx2)
        return columnAvx2(rows, w, k, out, n, stream);
#else
    Q_UNUSED(stream);
#endif
    columnScalar(rows, w, k, out, 0, n);
}

// Output rows y..y + 3 from the rows y - k / 2 .. y + 3 + k / 2.
template <class Out>
void fourColumns(Simd simd, const float* const* rows, const float* w, int k, Out* const* out, int n, bool stream)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return fourColumnsAvx512(rows, w, k, out, n, stream);
    if (simd == Simd::Avx2) {
        const int reach = k / 2;
        if (reach >= 1 && reach <= int(fourColumnsAvx2ByReach<Out>.size()))
            return fourColumnsAvx2ByReach<Out>[size_t(reach - 1)](rows, w, k, out, n, stream);
        return fourColumnsAvx2<0>(rows, w, k, out, n, stream);
    }
#else
    Q_UNUSED(stream);
#endif
    for (int o = 0; o < 4; ++o)
        columnScalar(rows + o, w, k, out[o], 0, n);
}

// Output rows y..y + count - 1 (count 1, 4 or 8; outStride apart from out)
// from the rows y - k / 2 .. y + count - 1 + k / 2. stream: as column.
template <class Out>
void groupColumns(Simd simd, const float* const* rows, const float* w, int k, Out* out, qsizetype outStride,
                  int count, int n, bool stream = false)
{
    if (count == 1)
        return column(simd, rows, w, k, out, n, stream);
    Out* outs[8];
    for (int o = 0; o < count; ++o)
        outs[o] = out + qsizetype(o) * outStride;
#if LUMARETTO_BLUR_X86
    const int reach = k / 2;
    if (count == 8 && simd == Simd::Avx512 && reach >= 1 && reach <= kUnrolledReach)
        return eightColumnsAvx512ByReach<Out>[size_t(reach - 1)](rows, w, outs, n, stream);
#endif
    for (int first = 0; first < count; first += 4)
        fourColumns(simd, rows + first, w, k, outs + first, n, stream);
}

void toFloat(Simd simd, const qint16* in, float* out, int n)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return toFloatAvx512(in, out, n);
    if (simd == Simd::Avx2)
        return toFloatAvx2(in, out, n);
#endif
    toFloatScalar(in, out, 0, n);
}

void toFloat(Simd, const float* in, float* out, int n)
{
    std::memcpy(out, in, size_t(n) * sizeof(float));
}

// ---------------------------------------------------------------------------
// Flat regions. Where every sample a row output reads holds the same bits, the
// row pass's chain of operations gives the same bits wherever it runs, and so
// does the column pass where every row it reads holds the same value there: a
// bevel's heights are mostly the rim's full height or 0, and those stretches
// are filled with the one value instead of computed.

// A stretch [from, to) of samples holding the bits `value`; `source` is what
// the image holds there before the blur (for a row's output, the sample's own bits).
struct Span
{
    // Left uninitialised: the lists are sized before they are written, and
    // zeroing them cost more than the intersections themselves.
    Span() {}
    Span(int from, int to, quint32 value, quint32 source) : from(from), to(to), value(value), source(source) {}
    int from;
    int to;
    quint32 value;
    quint32 source;
};

inline quint32 bitsOf(float v)
{
    quint32 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline float floatOf(quint32 b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// NaN payloads may travel differently through scalar and vector operations, so
// only finite values count as flat.
inline bool finiteBits(quint32 b)
{
    return (b & 0x7f800000u) != 0x7f800000u;
}

// The end of the stretch from `from` on that holds v.
int sameUntilScalar(const quint32* s, int from, int n, quint32 v)
{
    while (from < n && s[from] == v)
        ++from;
    return from;
}

void fillScalar(float* out, int n, float v)
{
    for (int i = 0; i < n; ++i)
        out[i] = v;
}

#if LUMARETTO_BLUR_X86

__attribute__((target("avx512f"))) int sameUntilAvx512(const quint32* s, int from, int n, quint32 v)
{
    const __m512i x = _mm512_set1_epi32(int(v));
    int i = from;
    for (; i + 16 <= n; i += 16) {
        const __mmask16 differ =
            _mm512_mask_cmpneq_epi32_mask(all, _mm512_loadu_si512(reinterpret_cast<const void*>(s + i)), x);
        if (differ)
            return i + __builtin_ctz(unsigned(differ));
    }
    return sameUntilScalar(s, i, n, v);
}

__attribute__((target("avx512f"))) void fillAvx512(float* out, int n, float v, bool stream)
{
    const __m512 x = _mm512_set1_ps(v);
    int i = 0;
    if (stream) {
        // Past the caches: the line is written whole and never read first.
        for (; i < n && (reinterpret_cast<quintptr>(out + i) & 63) != 0; ++i)
            out[i] = v;
        for (; i + 16 <= n; i += 16)
            _mm512_stream_ps(out + i, x);
    }
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps(out + i, x);
    fillScalar(out + i, n - i, v);
}

__attribute__((target("avx2"))) int sameUntilAvx2(const quint32* s, int from, int n, quint32 v)
{
    const __m256i x = _mm256_set1_epi32(int(v));
    int i = from;
    for (; i + 8 <= n; i += 8) {
        const __m256i equal = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), x);
        const unsigned differ = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(equal))) & 0xffu;
        if (differ)
            return i + __builtin_ctz(differ);
    }
    return sameUntilScalar(s, i, n, v);
}

__attribute__((target("avx2"))) void fillAvx2(float* out, int n, float v, bool stream)
{
    const __m256 x = _mm256_set1_ps(v);
    int i = 0;
    if (stream) {
        for (; i < n && (reinterpret_cast<quintptr>(out + i) & 31) != 0; ++i)
            out[i] = v;
        for (; i + 8 <= n; i += 8)
            _mm256_stream_ps(out + i, x);
    }
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, x);
    fillScalar(out + i, n - i, v);
}

#endif

int sameUntil(Simd simd, const quint32* s, int from, int n, quint32 v)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return sameUntilAvx512(s, from, n, v);
    if (simd == Simd::Avx2)
        return sameUntilAvx2(s, from, n, v);
#endif
    return sameUntilScalar(s, from, n, v);
}

// stream: long stretches bypass the caches (an image far larger than they are).
void fill(Simd simd, float* out, int n, float v, bool stream = false)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return fillAvx512(out, n, v, stream && n >= 256);
    if (simd == Simd::Avx2)
        return fillAvx2(out, n, v, stream && n >= 256);
#else
    Q_UNUSED(stream);
#endif
    fillScalar(out, n, v);
}

// Makes streamed stores visible before the band reports that it is done.
void finishStreaming()
{
#if LUMARETTO_BLUR_X86
    _mm_sfence();
#endif
}

// Runs of equal finite samples at least 16 long. Every run of 31 or more is
// found; a shorter one may be missed, which only costs its speed-up.
void findRuns(Simd simd, const quint32* s, int n, std::vector<Span>& runs)
{
    runs.clear();
    int x = 0;
    while (x + 16 <= n) {
        const quint32 v = s[x];
        // A run that starts after x holds the next block whole if it is long
        // enough; that block finds it and looks back.
        if (s[x + 15] != v) {
            x += 16;
            continue;
        }
        const int end = sameUntil(simd, s, x + 1, n, v);
        int start = x;
        while (start > 0 && s[start - 1] == v)
            --start;
        if (end - start >= 16 && finiteBits(v))
            runs.push_back({start, end, v, v});
        x = end;
    }
}

// The row pass's value over a window of nothing but v, by the operations rowChain uses.
float chainOfConstant(float v, const float* w, int k)
{
    float s = 0.0f;
    for (int t = 0; t < k; ++t)
        s = std::fma(w[t], v, s);
    return s;
}

// The same for the three- and five-weight row pass.
float smallOfConstant(float v, const float* w, int k)
{
    const float x[5] = {v, v, v, v, v};
    return smallRowValue(x + 2, w + k / 2, k);
}

// The column pass's value over rows that all hold u, by the operations columnValue uses.
float columnOfConstant(float u, const float* w, int k)
{
    const int c = k / 2;
    float s = w[c] * u;
    for (int j = 1; j <= c; ++j)
        s = std::fma(w[c + j], u + u, s);
    if (k == 3 || k == 5)
        s += 0.0f;
    return s;
}

// Where consecutive stretches of `spans` (sorted, disjoint) and `other` hold the same value.
void intersectSpans(std::vector<Span>& spans, const std::vector<Span>& other, std::vector<Span>& scratch)
{
    // Each piece ends where one of the two lists has an end: no more pieces than both hold.
    scratch.resize(spans.size() + other.size());
    size_t count = 0;
    size_t j = 0;
    for (const Span& a : spans) {
        while (j < other.size() && other[j].to <= a.from)
            ++j;
        for (size_t m = j; m < other.size() && other[m].from < a.to; ++m) {
            const Span& b = other[m];
            if (b.value != a.value)
                continue;
            const int from = std::max(a.from, b.from);
            const int to = std::min(a.to, b.to);
            if (from < to)
                scratch[count++] = {from, to, a.value, a.source};
        }
    }
    scratch.resize(count);
    spans.swap(scratch);
}

// The stretches where a finished row and the rows next to it (null where the
// image ends) hold one finite value, as a sink gets them.
void sinkFlats(const std::vector<Span>& at, const std::vector<Span>* above, const std::vector<Span>* below,
               const float* row, std::vector<Span>& common, std::vector<Span>& scratch,
               std::vector<Blur::Flat>& handed)
{
    common = at;
    if (above && !common.empty())
        intersectSpans(common, *above, scratch);
    if (below && !common.empty())
        intersectSpans(common, *below, scratch);
    handed.clear();
    // A finite source may still sum to infinity.
    for (const Span& span : common)
        if (std::isfinite(row[span.from]))
            handed.push_back({span.from, span.to});
}

// Flat stretches shorter than this are computed: filling them saves less than
// breaking the vector loops costs.
constexpr int kMinFlat = 64;

// The stretches of [0, n) that no span covers, widened to whole blocks of 32
// (the vector paths then start on aligned rows and run whole), into `ranges`.
void addGaps(const std::vector<Span>& spans, int n, std::vector<std::pair<int, int>>& ranges)
{
    int at = 0;
    auto add = [&](int from, int to) {
        if (from >= to)
            return;
        from &= ~31;
        to = std::min(n, (to + 31) & ~31);
        ranges.emplace_back(from, to);
    };
    for (const Span& s : spans) {
        add(at, s.from);
        at = s.to;
    }
    add(at, n);
}

void mergeRanges(std::vector<std::pair<int, int>>& ranges)
{
    std::sort(ranges.begin(), ranges.end());
    size_t out = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (out > 0 && ranges[i].first <= ranges[out - 1].second + kMinFlat)
            ranges[out - 1].second = std::max(ranges[out - 1].second, ranges[i].second);
        else
            ranges[out++] = ranges[i];
    }
    ranges.resize(out);
}

// ---------------------------------------------------------------------------

// A thread's working rows, kept for its next band unless they grew large.
class Scratch
{
public:
    explicit Scratch(size_t floats)
    {
        if (floats > sCapacity) {
            sBuffer.reset(static_cast<float*>(::operator new(floats * sizeof(float), std::align_val_t(64))));
            sCapacity = floats;
        }
    }
    ~Scratch()
    {
        if (sCapacity > kKeptFloats) {
            sBuffer.reset();
            sCapacity = 0;
        }
    }
    float* data() const { return sBuffer.get(); }

private:
    struct Free
    {
        void operator()(float* p) const { ::operator delete(p, std::align_val_t(64)); }
    };
    static constexpr size_t kKeptFloats = size_t(4) << 20;
    static inline thread_local std::unique_ptr<float, Free> sBuffer;
    static inline thread_local size_t sCapacity = 0;
};

// A band that cannot get its memory must not unwind a borrowed thread: the
// first failure of any band is kept and thrown once every band has returned.
class BandFailures
{
public:
    template <class F>
    void run(F&& f)
    {
        try {
            f();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mMutex);
            if (!mFailure)
                mFailure = std::current_exception();
        }
    }
    void rethrow() const
    {
        if (mFailure)
            std::rethrow_exception(mFailure);
    }

private:
    std::mutex mMutex;
    std::exception_ptr mFailure;
};

// Blurs rows [top, end) of an image of w x h pixels of `channels` interleaved
// samples in place. Rows outside that range are read (as the kernel reaches
// them) but not written.
template <class Sample>
class PlaneBlur
{
    // Output rows made together by the column pass.
    static constexpr int kGroup = 8;
    static_assert(kGroup == 4 || kGroup == 8, "groupColumns makes four or eight rows at once");
    // The ring of finished rows handed to a sink: a group and the rows before it.
    static constexpr int kOutRows = 2 * kGroup;

public:
    PlaneBlur(Sample* data, int w, int h, int channels, const Weights& across, const Weights& down, bool smallRows)
        : mData(data), mW(w), mH(h), mChannels(channels), mRowLength(qsizetype(w) * channels), mAcross(across),
          mDown(down), mSmallRows(smallRows), mSimd(simdLevel()),
          mFlats(std::is_same_v<Sample, float> && channels == 1 && across.reach() > 0),
          mStream(qint64(w) * h * channels * qint64(sizeof(Sample)) >= kStreamBytes)
    {
    }

    // One band, in the calling thread.
    void runAlone() { mAlone = true; }
    // Every stretch computed, none looked for.
    void seekNoFlats() { mFlats = false; }

    // Reads the rows from rows instead of the image, which is then only written.
    void readRowsFrom(const Blur::RowSource* rows) { mRows = rows; }
    // Hands the finished rows to sink instead of writing them into the image,
    // which is then neither read nor written. Needs readRowsFrom.
    void writeRowsTo(const Blur::RowSink* sink)
    {
        mSink = sink;
        mStream = false;
    }

    void run(int top, int end)
    {
        const int rows = end - top;
        if (rows <= 0)
            return;
        const int threads = ParallelRows::threadCount();
        // A band is at least twice the kernel's reach: its halo then lies in its
        // neighbours alone, and the rows saved at the bands' edges are no more
        // than the image holds.
        const qint64 minRows = std::max<qint64>(32, 2 * qint64(mDown.reach()));
        const qint64 work = qint64(rows) * mRowLength * (mAcross.size() + mDown.size());
        // A sink's bands carry more work each and differ more (its own work
        // follows the content): smaller ones even out between the threads,
        // for a few more halo rows.
        const int perThread = mSink ? 4 : 2;
        const int byWork = mAlone ? 1 : int(std::clamp<qint64>(work / (qint64(1) << 20), 1, qint64(threads) * perThread));
        mBands = int(std::clamp<qint64>(rows / minRows, 1, byWork));
        mTop = top;
        mEnd = end;
        mEdges = std::vector<Edge>(size_t(mBands));
        if (mBands == 1) {
            blurBand(0);
            return;
        }
        BandFailures failures;
        ParallelRows::forEachBand(0, mBands, qint64(1) << 20, [&](int first, int last) {
            for (int band = first; band < last; ++band)
                failures.run([&] { blurBand(band); });
        });
        failures.rethrow();
    }

private:
    // The rows around the start of a band, saved before either band next to it writes there.
    struct Edge
    {
        std::once_flag saved;
        int first = 0;
        std::vector<Sample> samples;
    };

    int bandStart(int band) const { return mTop + int(qint64(mEnd - mTop) * band / mBands); }

    void saveEdge(int band)
    {
        if (band <= 0 || band >= mBands)
            return;
        Edge& edge = mEdges[size_t(band)];
        std::call_once(edge.saved, [&] {
            const int at = bandStart(band);
            edge.first = std::max(mTop, at - mDown.reach());
            const int last = std::min(mEnd, at + mDown.reach());
            // Copied in one pass: sizing it first would clear it all before.
            const Sample* from = mData + qsizetype(edge.first) * mRowLength;
            edge.samples.assign(from, from + qsizetype(last - edge.first) * mRowLength);
        });
    }

    const Sample* sourceRow(int band, int y0, int y1, int row) const
    {
        if (row < mTop || row >= mEnd || (row >= y0 && row < y1))
            return mData + qsizetype(row) * mRowLength;
        const Edge& edge = mEdges[size_t(row < y0 ? band : band + 1)];
        return edge.samples.data() + qsizetype(row - edge.first) * mRowLength;
    }

    // ahead: a row to ask the memory for while this one is filtered.
    void blurAcross(const Sample* src, float* padded, float* out, const Sample* ahead = nullptr) const
    {
        const int reach = mAcross.reach();
        const int n = int(mRowLength);
        if (reach == 0) {
            toFloat(mSimd, src, out, n);
            return;
        }
        if (!mSmallRows) {
            blurStripAcross(src, nullptr, 0, mW, padded, out, ahead);
            return;
        }
        padRow(src, nullptr, 0, mW, padded);
        const float* w = mAcross.w.data();
        rowSmall(mSimd, padded, out, n, w, mAcross.size());
        if (mW % 2 == 1)
            out[n - 1] = smallRowLastValue(padded + n - 1, w, mAcross.size());
    }

    // A band's lists, kept from row to row.
    struct Flats
    {
        std::vector<Span> runs;
        std::vector<Span> scratch;
        std::vector<std::vector<Span>> ringSpans;
        std::vector<Span> outputs[kGroup];
        std::vector<Span> common;
        // A field's flat stretches hold few values (a bevel's two): their results are kept.
        struct Known
        {
            quint32 in[2] = {~0u, ~0u}; // NaN: never a flat value
            float out[2] = {};
            int next = 0;
            template <class F>
            float get(float v, F&& compute)
            {
                const quint32 b = bitsOf(v);
                for (int i = 0; i < 2; ++i)
                    if (in[i] == b)
                        return out[i];
                in[next] = b;
                out[next] = compute();
                const float result = out[next];
                next ^= 1;
                return result;
            }
        };
        Known rowValues;
        Known columnValues;
        std::vector<std::pair<int, int>> ranges;
        std::vector<const float*> taps;
    };

    struct BandLists
    {
        std::vector<const float*> taps;
        std::vector<int> tapSlots;
        Flats flats;
        std::vector<float> made;
        std::vector<Span> outFlats[kOutRows];
        std::vector<Span> common;
        std::vector<Blur::Flat> handedFlats;
    };

    // The row pass over a row of single floats that fills its flat stretches
    // and computes the rest; spans receives the flat stretches of the output.
    void blurAcrossFlat(const float* src, float* padded, float* out, std::vector<Span>& spans, Flats& flats) const
    {
        const int reach = mAcross.reach();
        const int k = mAcross.size();
        const int n = mW;
        const float* w = mAcross.w.data();
        // The last output of an odd row of three or five weights has an order of its own.
        const bool oddSmall = mSmallRows && n % 2 == 1;
        findRuns(mSimd, reinterpret_cast<const quint32*>(src), n, flats.runs);
        spans.clear();
        for (const Span& run : flats.runs) {
            // Outputs whose window lies in the run; the borders are replicated.
            const int from = run.from == 0 ? 0 : run.from + reach;
            const int to = std::min(run.to == n ? n : run.to - reach, oddSmall ? n - 1 : n);
            if (to - from < kMinFlat)
                continue;
            const float v = floatOf(run.value);
            const float value = flats.rowValues.get(v, [&] {
                return mSmallRows ? smallOfConstant(v, w, k) : chainOfConstant(v, w, k);
            });
            spans.push_back({from, to, bitsOf(value), run.value});
        }
        if (spans.empty()) {
            blurAcross(reinterpret_cast<const Sample*>(src), padded, out);
            return;
        }
        flats.ranges.clear();
        addGaps(spans, n, flats.ranges);
        mergeRanges(flats.ranges);
        for (const Span& span : spans)
            fill(mSimd, out + span.from, span.to - span.from, floatOf(span.value));
        for (const auto& [from, to] : flats.ranges) {
            const int first = std::max(0, from - reach);
            const int last = std::min(n, to + reach);
            std::memcpy(padded + reach + first, src + first, size_t(last - first) * sizeof(float));
            if (from < reach)
                std::fill(padded, padded + reach, src[0]);
            if (to + reach > n)
                std::fill(padded + reach + n, padded + 2 * reach + n, src[n - 1]);
            if (mSmallRows)
                rowSmall(mSimd, padded + from, out + from, to - from, w, k);
            else
                rowChain(mSimd, padded + from, out + from, to - from, 1, w, k);
        }
        if (oddSmall) {
            float x[5];
            for (int j = 0; j < k; ++j)
                x[j] = src[std::clamp(n - 1 - reach + j, 0, n - 1)];
            out[n - 1] = smallRowLastValue(x, w, k);
        }
    }

    // The column pass for `count` output rows into out (rows outStride apart):
    // the stretches where all the rows read are flat with one value are filled
    // (or left alone where the image already holds the result), the rest
    // computed. False where nothing is flat.
    bool blurDownFlat(float* out, qsizetype outStride, int count, const float* const* taps, const int* tapSlots,
                      Flats& flats)
    {
        const int k = mDown.size();
        const int reach = mDown.reach();
        const int n = mW;
        const float* w = mDown.w.data();
        // Output o reads taps o .. o + k - 1: those from count - 1 to k - 1 are
        // read by every output of the group, and are intersected once.
        const auto& ringSpans = flats.ringSpans;
        std::vector<Span>& common = flats.common;
        const bool anyCommon = count - 1 <= k - 1;
        if (anyCommon) {
            // Most groups near content have a row with nothing flat: no copies then.
            for (int t = count - 1; t < k; ++t)
                if (ringSpans[size_t(tapSlots[t])].empty())
                    return false;
            common = ringSpans[size_t(tapSlots[count - 1])];
            for (int t = count; t < k && !common.empty(); ++t)
                intersectSpans(common, ringSpans[size_t(tapSlots[t])], flats.scratch);
            if (common.empty())
                return false;
        }
        bool any = false;
        for (int o = 0; o < count; ++o) {
            std::vector<Span>& spans = flats.outputs[o];
            // The row's own stretches first: they carry what the image holds.
            spans = ringSpans[size_t(tapSlots[o + reach])];
            if (anyCommon)
                intersectSpans(spans, common, flats.scratch);
            for (int t = o; t < o + k && !spans.empty(); ++t)
                if (!(anyCommon && t >= count - 1 && t <= k - 1) && t != o + reach)
                    intersectSpans(spans, ringSpans[size_t(tapSlots[t])], flats.scratch);
            std::erase_if(spans, [](const Span& s) { return s.to - s.from < kMinFlat; });
            any = any || !spans.empty();
        }
        if (!any)
            return false;
        flats.ranges.clear();
        for (int o = 0; o < count; ++o)
            addGaps(flats.outputs[o], n, flats.ranges);
        mergeRanges(flats.ranges);
        std::vector<const float*>& at = flats.taps;
        at.resize(size_t(k + count - 1));
        for (const auto& [from, to] : flats.ranges) {
            for (int t = 0; t < k + count - 1; ++t)
                at[t] = taps[t] + from;
            groupColumns(mSimd, at.data(), w, k, out + from, outStride, count, to - from);
        }
        for (int o = 0; o < count; ++o) {
            float* line = out + qsizetype(o) * outStride;
            for (const Span& span : flats.outputs[o]) {
                const float u = floatOf(span.value);
                const float value = flats.columnValues.get(u, [&] { return columnOfConstant(u, w, k); });
                if (mRows || bitsOf(value) != span.source)
                    fill(mSimd, line + span.from, span.to - span.from, value, mStream);
            }
        }
        return true;
    }

    // Each row is written once and not read again here: past the caches,
    // its lines need not be fetched first, nor push out the ring.
    // Streamed stores want every vector aligned to its size.
    bool streamsRows() const
    {
        const qsizetype vectorBytes = (mSimd == Simd::Avx512 ? 16 : 8) * qsizetype(sizeof(Sample));
        return mStream && !mSink && mSimd != Simd::None &&
               reinterpret_cast<quintptr>(mData) % quintptr(vectorBytes) == 0 &&
               (mRowLength * qsizetype(sizeof(Sample))) % vectorBytes == 0;
    }

    // The ring of a wide image's filtered rows outgrows the level-two cache
    // (a 4096-pixel row of slopes takes 32 KiB, the ring 24 of them), so such
    // an image is blurred in strips of columns, one after the other, each
    // with a ring of its own width. Only the plain in-place blur does this.
    int stripCount() const
    {
        if (mSink || mRows || mFlats || mSmallRows || mAcross.reach() == 0)
            return 1;
        constexpr qint64 kRingBytes = qint64(512) << 10;
        const qint64 ringBytes =
            qint64(mDown.size() + kGroup - 1) * (mRowLength + 32) * qint64(sizeof(float));
        const int wanted = int((ringBytes + kRingBytes - 1) / kRingBytes);
        // A strip's neighbours must hold its halo: strips are several reaches wide.
        const int most = mW / std::max(kStripAlign, 4 * mAcross.reach());
        return std::max(1, std::min(wanted, most));
    }

    // Strips start on whole vectors of output, so that stores stay aligned.
    static constexpr int kStripAlign = 64;
    int stripStart(int strip, int strips) const
    {
        return strip >= strips ? mW : int(qint64(mW) * strip / strips) / kStripAlign * kStripAlign;
    }

    // Columns [x0, x1) of a source row as floats, with the row pass's reach
    // on either side: the row's own columns there, or its first and last
    // pixel repeated at the image's edges. left holds the reach before x0
    // where the row no longer does.
    void padRow(const Sample* src, const Sample* left, int x0, int x1, float* padded) const
    {
        const int c = mChannels;
        const int halo = mAcross.reach() * c;
        const int n = (x1 - x0) * c;
        toFloat(mSimd, src + qsizetype(x0) * c, padded + halo, n);
        if (x0 > 0) {
            toFloat(mSimd, left ? left : src + qsizetype(x0) * c - halo, padded, halo);
        } else {
            for (int i = 0; i < halo; ++i)
                padded[i] = padded[halo + i % c];
        }
        if (x1 < mW) {
            toFloat(mSimd, src + qsizetype(x1) * c, padded + halo + n, halo);
        } else {
            for (int i = 0; i < halo; ++i)
                padded[halo + n + i] = padded[halo + n - c + i % c];
        }
    }

    // The row pass over columns [x0, x1) of a row of slopes, reading the row
    // as it is: converting it into padded first takes a pass of its own.
    // False where this does not apply.
    bool slopesAcross(const Sample* src, const Sample* left, int x0, int x1, float* padded, float* out,
                      const Sample* ahead) const
    {
        if constexpr (!std::is_same_v<Sample, qint16>) {
            Q_UNUSED(src);
            Q_UNUSED(left);
            Q_UNUSED(x0);
            Q_UNUSED(x1);
            Q_UNUSED(padded);
            Q_UNUSED(out);
            Q_UNUSED(ahead);
            return false;
        } else {
            constexpr qsizetype kMostHalo = 32;
            const int c = mChannels;
            const qsizetype halo = qsizetype(mAcross.reach()) * c;
            const qsizetype n = qsizetype(x1 - x0) * c;
            // In short rows the copies at the ends would be most of the work.
            if (mSimd != Simd::Avx512 || c != 2 || mSmallRows || halo == 0 || halo > kMostHalo || n < 256)
                return false;
            const qint16* row = src + qsizetype(x0) * c;
            // Offsets [halo, direct) are the row's own samples: past x1 too
            // where another strip follows, which has not written there yet.
            const qsizetype direct = x1 < mW ? n + 2 * halo : n + halo;
            // The row pass reads up to a vector past the padded row.
            const qsizetype end = n + 2 * halo + 16;
            const qsizetype tailFrom = direct - 16;
            std::array<qint16, kMostHalo + 16> head;
            std::array<qint16, kMostHalo + 32> tail;
            if (x0 > 0) {
                std::memcpy(head.data(), left ? left : row - halo, size_t(halo) * sizeof(qint16));
            } else {
                for (qsizetype i = 0; i < halo; ++i)
                    head[size_t(i)] = row[i % c];
            }
            std::memcpy(head.data() + halo, row, 16 * sizeof(qint16));
            std::memcpy(tail.data(), row + (tailFrom - halo), size_t(direct - tailFrom) * sizeof(qint16));
            for (qsizetype j = direct; j < n + 2 * halo; ++j)
                tail[size_t(j - tailFrom)] = row[n - c + (j - halo - n) % c];
            std::fill(tail.begin() + (n + 2 * halo - tailFrom), tail.begin() + (end - tailFrom), qint16(0));
            const SlopeRow view{row, head.data(), tail.data(), halo, halo, tailFrom};
            const float* w = mAcross.w.data();
            const int k = mAcross.size();
            const qsizetype done =
                rowPairsFromSlopes(mSimd, view, out, int(n), w, k,
                                   ahead ? reinterpret_cast<const char*>(ahead + qsizetype(x0) * c) : nullptr,
                                   int(sizeof(Sample)));
            if (done < n) {
                // The rest from floats: offsets [done, end) of the padded row.
                float* to = padded;
                qsizetype j = done;
                if (j < halo) {
                    toFloat(mSimd, head.data() + j, to, int(halo - j));
                    to += halo - j;
                    j = halo;
                }
                if (j < direct) {
                    toFloat(mSimd, row + (j - halo), to, int(direct - j));
                    to += direct - j;
                    j = direct;
                }
                toFloat(mSimd, tail.data() + (j - tailFrom), to, int(end - j));
                rowChain(mSimd, padded, out + done, int(n - done), c, w, k);
            }
            return true;
        }
    }

    // The row pass over columns [x0, x1) of a source row (all but the small kernels).
    void blurStripAcross(const Sample* src, const Sample* left, int x0, int x1, float* padded, float* out,
                         const Sample* ahead) const
    {
        if (slopesAcross(src, left, x0, x1, padded, out, ahead))
            return;
        padRow(src, left, x0, x1, padded);
        const int c = mChannels;
        rowChain(mSimd, padded, out, (x1 - x0) * c, c, mAcross.w.data(), mAcross.size(),
                 ahead ? reinterpret_cast<const char*>(ahead + qsizetype(x0) * c) : nullptr, int(sizeof(Sample)));
    }

    void blurBandInStrips(int band, int strips)
    {
        const int y0 = bandStart(band);
        const int y1 = bandStart(band + 1);
        const int k = mDown.size();
        const int reach = mDown.reach();
        const int c = mChannels;
        const int halo = mAcross.reach() * c;
        int widest = 0;
        for (int s = 0; s < strips; ++s)
            widest = std::max(widest, (stripStart(s + 1, strips) - stripStart(s, strips)) * c);
        // As in blurBand: whole lines and one more, rows of a group side by side.
        const qsizetype stride = ((widest + 15) & ~qsizetype(15)) + 16;
        const int ringRows = k + kGroup - 1;
        const qsizetype paddedLength = widest + 2 * qsizetype(halo);
        Scratch scratch(size_t(stride) * size_t(ringRows) + size_t(paddedLength) + 16);
        float* ring = scratch.data();
        float* padded = ring + stride * ringRows;
        std::fill_n(padded + paddedLength, 16, 0.0f);
        // The columns before each later strip, in the band's own rows, which
        // the strip before it overwrites.
        const qsizetype bandRows = y1 - y0;
        std::vector<Sample> lefts(size_t(strips - 1) * size_t(bandRows) * size_t(halo));
        auto leftOf = [&](int s, int row) { return lefts.data() + ((s - 1) * bandRows + (row - y0)) * halo; };
        for (int s = 1; s < strips; ++s) {
            const qsizetype at = qsizetype(stripStart(s, strips)) * c - halo;
            for (int row = y0; row < y1; ++row)
                std::memcpy(leftOf(s, row), mData + qsizetype(row) * mRowLength + at, size_t(halo) * sizeof(Sample));
        }
        static thread_local std::vector<const float*> taps;
        taps.resize(size_t(ringRows));
        const float* w = mDown.w.data();
        const bool streamRows = streamsRows();
        const int lastRead = std::min(mH - 1, y1 - 1 + reach);
        for (int s = 0; s < strips; ++s) {
            const int x0 = stripStart(s, strips);
            const int x1 = stripStart(s + 1, strips);
            int next = std::max(0, y0 - reach);
            for (int y = y0; y < y1;) {
                const int count = y1 - y >= kGroup ? kGroup : y1 - y >= 4 ? 4 : 1;
                for (const int need = std::min(mH - 1, y + count - 1 + reach); next <= need; ++next) {
                    const bool own = next >= y0 && next < y1;
                    blurStripAcross(sourceRow(band, y0, y1, next), s > 0 && own ? leftOf(s, next) : nullptr, x0, x1,
                                    padded, ring + stride * (next % ringRows),
                                    next < lastRead ? sourceRow(band, y0, y1, next + 1) : nullptr);
                }
                for (int t = 0; t < k + count - 1; ++t)
                    taps[size_t(t)] = ring + stride * (std::clamp(y + t - reach, 0, mH - 1) % ringRows);
                groupColumns(mSimd, taps.data(), w, k, mData + qsizetype(y) * mRowLength + qsizetype(x0) * c,
                             mRowLength, count, (x1 - x0) * c, streamRows);
                y += count;
            }
        }
        if (mStream)
            finishStreaming();
    }

    void blurBand(int band)
    {
        if (!mRows) {
            saveEdge(band);
            saveEdge(band + 1);
        }
        if (const int strips = stripCount(); strips > 1) {
            blurBandInStrips(band, strips);
            return;
        }
        const int y0 = bandStart(band);
        const int y1 = bandStart(band + 1);
        const int k = mDown.size();
        const int reach = mDown.reach();
        // Rows of whole cache lines; room for the rows of a group of outputs.
        // One line more per row, so rows a power of two long do not all fall
        // into the same sets of the level-one cache, which would evict one another.
        const qsizetype stride = ((mRowLength + 15) & ~qsizetype(15)) + 16;
        const int ringRows = k + kGroup - 1;
        const qsizetype paddedLength = (qsizetype(mW) + 2 * mAcross.reach()) * mChannels;
        // Handed to a sink, the finished rows go round a ring of their own: a
        // group next to the two rows before it, which the sink reads as the
        // neighbours of the group's first rows.
        constexpr int outRows = kOutRows;
        const qsizetype outLength = mSink ? stride * outRows : 0;
        Scratch scratch(size_t(stride) * size_t(ringRows) + size_t(paddedLength) + 16 + size_t(outLength));
        float* ring = scratch.data();
        float* padded = ring + stride * ringRows;
        float* finished = padded + paddedLength + 16;
        // The row pass may read a vector past the end (into lanes it discards).
        std::fill_n(padded + paddedLength, 16, 0.0f);
        // The band's lists are kept per thread: a caller that blurs many small
        // windows would otherwise spend its time in the allocator's locks.
        static thread_local BandLists lists;
        lists.taps.resize(size_t(ringRows));
        lists.tapSlots.resize(size_t(ringRows));
        std::vector<const float*>& taps = lists.taps;
        std::vector<int>& tapSlots = lists.tapSlots;
        const int n = int(mRowLength);
        const float* w = mDown.w.data();
        const bool flat = mFlats;
        Flats& flats = lists.flats;
        // Known results belong to one set of weights.
        flats.rowValues = {};
        flats.columnValues = {};
        if (flat) {
            flats.ringSpans.resize(size_t(ringRows));
            for (std::vector<Span>& spans : flats.ringSpans)
                spans.clear();
            std::fill_n(padded, paddedLength, 0.0f);
        }

        // Rows made by mRows, one at a time.
        std::vector<float>& made = lists.made;
        made.resize(mRows ? size_t(n) : 0);
        auto source = [&](int row) -> const Sample* {
            if (!mRows)
                return sourceRow(band, y0, y1, row);
            (*mRows)(row, made.data());
            return reinterpret_cast<const Sample*>(made.data());
        };

        // A sink also gets the rows next to the band's, for their neighbours.
        const int first = mSink ? std::max(0, y0 - 1) : y0;
        const int end = mSink ? std::min(mH, y1 + 1) : y1;
        // Groups start at first + a multiple of their size (eight, then four at
        // a band's end), so a group's rows lie side by side in the ring.
        auto outputRow = [&](int y) -> Sample* {
            if (mSink)
                return reinterpret_cast<Sample*>(finished + stride * ((y - first) % outRows));
            return mData + qsizetype(y) * mRowLength;
        };
        const qsizetype outStride = mSink ? stride : mRowLength;
        const bool streamRows = streamsRows();
        // The stretches each finished row was filled with one value over.
        std::vector<Span>* outFlats = lists.outFlats;
        for (int i = 0; i < outRows; ++i)
            outFlats[i].clear();
        auto flatsOf = [&](int y) -> std::vector<Span>& { return outFlats[(y - first) % outRows]; };
        std::vector<Span>& common = lists.common;
        std::vector<Blur::Flat>& handedFlats = lists.handedFlats;
        auto deliver = [&](int y, int count) {
            if constexpr (std::is_same_v<Sample, float>) {
                if (!mSink)
                    return;
                // Row r is handed out once row r + 1 is made (or r is the last).
                for (int r = y - 1; r < y + count; ++r) {
                    if (r < y0 || r >= y1 || (r + 1 < mH && r + 1 >= y + count))
                        continue;
                    const float* at = outputRow(r);
                    const float* above = r > 0 ? outputRow(r - 1) : at;
                    const float* below = r + 1 < mH ? outputRow(r + 1) : at;
                    // Equal sources give equal results: spans that agree on
                    // their source agree on what was filled.
                    sinkFlats(flatsOf(r), r > 0 ? &flatsOf(r - 1) : nullptr, r + 1 < mH ? &flatsOf(r + 1) : nullptr,
                              at, common, flats.scratch, handedFlats);
                    (*mSink)(r, above, at, below, handedFlats);
                }
            } else {
                Q_UNUSED(y);
                Q_UNUSED(count);
            }
        };

        int next = std::max(0, first - reach);
        const int lastRead = std::min(mH - 1, end - 1 + reach);
        for (int y = first; y < end;) {
            const int count = end - y >= kGroup ? kGroup : end - y >= 4 ? 4 : 1;
            for (const int need = std::min(mH - 1, y + count - 1 + reach); next <= need; ++next) {
                float* row = ring + stride * (next % ringRows);
                if (flat)
                    blurAcrossFlat(reinterpret_cast<const float*>(source(next)), padded, row,
                                   flats.ringSpans[size_t(next % ringRows)], flats);
                else
                    // The next row is asked for while this one is filtered: a
                    // row spans several pages, where the processor's own
                    // prefetching stops.
                    blurAcross(source(next), padded, row,
                               !mRows && next < lastRead ? sourceRow(band, y0, y1, next + 1) : nullptr);
            }
            for (int t = 0; t < k + count - 1; ++t) {
                tapSlots[size_t(t)] = std::clamp(y + t - reach, 0, mH - 1) % ringRows;
                taps[size_t(t)] = ring + stride * tapSlots[size_t(t)];
            }
            Sample* out = outputRow(y);
            const bool filled = flat && blurDownFlat(reinterpret_cast<float*>(out), outStride, count, taps.data(),
                                                     tapSlots.data(), flats);
            if (!filled)
                groupColumns(mSimd, taps.data(), w, k, out, outStride, count, n, streamRows);
            if (mSink) {
                for (int o = 0; o < count; ++o) {
                    if (filled)
                        flatsOf(y + o) = flats.outputs[o];
                    else
                        flatsOf(y + o).clear();
                }
            }
            deliver(y, count);
            y += count;
        }
        if (mStream)
            finishStreaming();
    }

    Sample* mData;
    int mW;
    int mH;
    int mChannels;
    qsizetype mRowLength;
    const Weights& mAcross;
    const Weights& mDown;
    bool mSmallRows;
    Simd mSimd;
    bool mFlats;
    // Flat stretches of an image this large are written past the caches.
    static constexpr qint64 kStreamBytes = qint64(32) << 20;
    bool mStream;
    const Blur::RowSource* mRows = nullptr;
    const Blur::RowSink* mSink = nullptr;
    bool mAlone = false;
    int mBands = 1;
    int mTop = 0;
    int mEnd = 0;
    std::vector<Edge> mEdges;
};

} // namespace

int Blur::limitInstructionSet(int level)
{
    return simdLimit.exchange(std::clamp(level, 0, 2));
}

int Blur::kernelSizeForRadius(double radius)
{
    const int k = int(2 * radius + 0.5);
    return k < 4 ? 3 : (k | 1);
}

void Blur::gaussianBlur(FloatImage& image, double radius)
{
    if (!(radius > 0) || image.isEmpty())
        return;
    const int w = image.width();
    const int h = image.height();
    // A bevel's heights are 0 all around the sprite and its full height inside:
    // the flat stretches make those rows cheap, and rows of +0 far from anything
    // else are read but not written.
    const PlaneWeights weights = planeWeights(w, h, radius);
    PlaneBlur<float> blur(image.data(), w, h, 1, weights.across, weights.down, weights.smallRows);
    blur.run(0, h);
}

void Blur::gaussianBlur(int w, int h, const RowSource& rows, FloatImage& target, double radius)
{
    FreshPixels::reuseOrAllocate(target, w, h);
    if (target.isEmpty())
        return;
    float* out = target.data();
    if (!(radius > 0)) {
        ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                rows(y, out + qsizetype(y) * w);
        });
        return;
    }
    const PlaneWeights weights = planeWeights(w, h, radius);
    PlaneBlur<float> blur(out, w, h, 1, weights.across, weights.down, weights.smallRows);
    blur.readRowsFrom(&rows);
    blur.run(0, h);
}

void Blur::gaussianBlur(int w, int h, const RowSource& rows, double radius, int first, int end, const RowSink& sink,
                        bool alone, bool seekFlats)
{
    first = std::max(first, 0);
    end = std::min(end, h);
    if (w <= 0 || first >= end)
        return;
    if (!(radius > 0)) {
        // The rows as they come, each band with the rows next to it.
        BandFailures failures;
        ParallelRows::forEachBand(first, end, alone ? 0 : w, [&](int top, int bottom) {
            failures.run([&] {
                const qsizetype stride = ((qsizetype(w) + 15) & ~qsizetype(15)) + 16;
                Scratch scratch(size_t(stride) * 3);
                float* ring = scratch.data();
                auto slot = [&](int y) { return ring + stride * (y % 3); };
                const Simd simd = simdLevel();
                std::vector<Span> runs[3];
                std::vector<Span> common;
                std::vector<Span> spare;
                std::vector<Flat> handed;
                for (int y = std::max(0, top - 1); y < std::min(h, bottom + 1); ++y) {
                    rows(y, slot(y));
                    if (seekFlats)
                        findRuns(simd, reinterpret_cast<const quint32*>(slot(y)), w, runs[y % 3]);
                    // Row r once the row below it is there, or when it is the last.
                    for (int r = y - 1; r <= y; ++r) {
                        if (r < top || r >= bottom || (r == y && y + 1 < h))
                            continue;
                        const float* at = slot(r);
                        sinkFlats(runs[r % 3], r > 0 ? &runs[(r - 1) % 3] : nullptr,
                                  r + 1 < h ? &runs[(r + 1) % 3] : nullptr, at, common, spare, handed);
                        sink(r, r > 0 ? slot(r - 1) : at, at, r + 1 < h ? slot(r + 1) : at, handed);
                    }
                }
            });
        });
        failures.rethrow();
        return;
    }
    const PlaneWeights weights = planeWeights(w, h, radius);
    PlaneBlur<float> blur(nullptr, w, h, 1, weights.across, weights.down, weights.smallRows);
    blur.readRowsFrom(&rows);
    blur.writeRowsTo(&sink);
    if (alone)
        blur.runAlone();
    if (!seekFlats)
        blur.seekNoFlats();
    blur.run(first, end);
}

void Blur::gaussianBlur(AngleImage& image, double radius)
{
    if (!(radius > 0) || image.isEmpty())
        return;
    static_assert(sizeof(AngleImage::Pixel) == 2 * sizeof(qint16), "slope pixels are two 16-bit values");
    const int w = image.width();
    const int h = image.height();
    const PlaneWeights weights = planeWeights(w, h, radius);
    PlaneBlur<qint16> blur(reinterpret_cast<qint16*>(image.data()), w, h, 2, weights.across, weights.down, false);
    blur.run(0, h);
}
