#include "imaging/blur.h"

#include "imaging/parallelrows.h"

#include <QThread>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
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
template <int Step>
__attribute__((target("avx512f,fma"))) int rowChainAlignedAvx512(const float* in, float* out, int n, const float* w,
                                                                 int k)
{
    constexpr int group = 16 / Step;
    int i = 0;
    for (; i + 128 <= n; i += 128) {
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

__attribute__((target("avx512f,fma"))) void rowChainAvx512(const float* in, float* out, int n, int step,
                                                            const float* w, int k)
{
    int i = 0;
    if ((reinterpret_cast<quintptr>(in) & 63) == 0) {
        if (step == 1)
            i = rowChainAlignedAvx512<1>(in, out, n, w, k);
        else if (step == 2)
            i = rowChainAlignedAvx512<2>(in, out, n, w, k);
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

template <class Out>
__attribute__((target("avx512f,fma"), always_inline)) inline void storeAvx512(Out* out, __m512 v)
{
    if constexpr (std::is_same_v<Out, float>)
        _mm512_storeu_ps(out, v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm512_maskz_cvtsepi32_epi16(
                                all, _mm512_maskz_cvt_roundps_epi32(all, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
}

template <class Out>
__attribute__((target("avx512f,fma"))) void columnAvx512(const float* const* rows, const float* w, int k, Out* out,
                                                          int n)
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
        storeAvx512(out + i, a0);
        storeAvx512(out + i + 16, a1);
        storeAvx512(out + i + 32, a2);
        storeAvx512(out + i + 48, a3);
    }
    for (; i + 16 <= n; i += 16) {
        __m512 a = _mm512_mul_ps(wc, _mm512_loadu_ps(rows[c] + i));
        for (int j = 1; j <= c; ++j)
            a = _mm512_fmadd_ps(_mm512_set1_ps(w[c + j]),
                                _mm512_add_ps(_mm512_loadu_ps(rows[c - j] + i), _mm512_loadu_ps(rows[c + j] + i)), a);
        storeAvx512(out + i, a);
    }
    columnScalar(rows, w, k, out, i, n);
}

// Four output rows at once from k + 3 rows: each row is loaded from the
// level-two cache once for the four instead of once for each.
template <class Out>
__attribute__((target("avx512f,fma"))) void fourColumnsAvx512(const float* const* rows, const float* w, int k,
                                                               Out* const* out, int n)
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
                storeAvx512(out[o] + i + 16 * h, a[h][o]);
    }
    for (int o = 0; o < 4; ++o)
        columnScalar(rows + o, w, k, out[o], i, n);
}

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
__attribute__((target("avx2,fma"), always_inline)) inline void storeAvx2(Out* out, __m256 v)
{
    if constexpr (std::is_same_v<Out, float>) {
        _mm256_storeu_ps(out, v);
    } else {
        // cvtps rounds to nearest even; the pack saturates.
        const __m256i r = _mm256_cvtps_epi32(v);
        const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    }
}

template <class Out>
__attribute__((target("avx2,fma"))) void columnAvx2(const float* const* rows, const float* w, int k, Out* out, int n)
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
        storeAvx2(out + i, a0);
        storeAvx2(out + i + 8, a1);
        storeAvx2(out + i + 16, a2);
        storeAvx2(out + i + 24, a3);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 a = _mm256_mul_ps(wc, _mm256_loadu_ps(rows[c] + i));
        for (int j = 1; j <= c; ++j)
            a = _mm256_fmadd_ps(_mm256_set1_ps(w[c + j]),
                                _mm256_add_ps(_mm256_loadu_ps(rows[c - j] + i), _mm256_loadu_ps(rows[c + j] + i)), a);
        storeAvx2(out + i, a);
    }
    columnScalar(rows, w, k, out, i, n);
}

template <class Out>
__attribute__((target("avx2,fma"))) void fourColumnsAvx2(const float* const* rows, const float* w, int k,
                                                          Out* const* out, int n)
{
    // As the AVX-512 path: two sliding windows of four rows.
    const int c = k / 2;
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
            storeAvx2(out[o] + i, a[o]);
    }
    for (int o = 0; o < 4; ++o)
        columnScalar(rows + o, w, k, out[o], i, n);
}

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

void rowChain(Simd simd, const float* in, float* out, int n, int step, const float* w, int k)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return rowChainAvx512(in, out, n, step, w, k);
    if (simd == Simd::Avx2)
        return rowChainAvx2(in, out, n, step, w, k);
#endif
    rowChainScalar(in, out, 0, n, step, w, k);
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

template <class Out>
void column(Simd simd, const float* const* rows, const float* w, int k, Out* out, int n)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return columnAvx512(rows, w, k, out, n);
    if (simd == Simd::Avx2)
        return columnAvx2(rows, w, k, out, n);
#endif
    columnScalar(rows, w, k, out, 0, n);
}

// Output rows y..y + 3 from the rows y - k / 2 .. y + 3 + k / 2.
template <class Out>
void fourColumns(Simd simd, const float* const* rows, const float* w, int k, Out* const* out, int n)
{
#if LUMARETTO_BLUR_X86
    if (simd == Simd::Avx512)
        return fourColumnsAvx512(rows, w, k, out, n);
    if (simd == Simd::Avx2)
        return fourColumnsAvx2(rows, w, k, out, n);
#endif
    for (int o = 0; o < 4; ++o)
        columnScalar(rows + o, w, k, out[o], 0, n);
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

// Blurs rows [top, end) of an image of w x h pixels of `channels` interleaved
// samples in place. Rows outside that range are read (as the kernel reaches
// them) but not written.
template <class Sample>
class PlaneBlur
{
public:
    PlaneBlur(Sample* data, int w, int h, int channels, const Weights& across, const Weights& down, bool smallRows)
        : mData(data), mW(w), mH(h), mChannels(channels), mRowLength(qsizetype(w) * channels), mAcross(across),
          mDown(down), mSmallRows(smallRows), mSimd(simdLevel())
    {
    }

    void run(int top, int end)
    {
        const int rows = end - top;
        if (rows <= 0)
            return;
        const int threads = std::max(1, QThread::idealThreadCount());
        // A band is at least twice the kernel's reach: its halo then lies in its
        // neighbours alone, and the rows saved at the bands' edges are no more
        // than the image holds.
        const qint64 minRows = std::max<qint64>(32, 2 * qint64(mDown.reach()));
        const qint64 work = qint64(rows) * mRowLength * (mAcross.size() + mDown.size());
        const int byWork = int(std::clamp<qint64>(work / (qint64(1) << 20), 1, qint64(threads) * 2));
        mBands = int(std::clamp<qint64>(rows / minRows, 1, byWork));
        mTop = top;
        mEnd = end;
        mEdges = std::vector<Edge>(size_t(mBands));
        if (mBands == 1) {
            blurBand(0);
            return;
        }
        // A band that cannot get its memory must not unwind a borrowed thread;
        // the first failure is thrown here once every band has returned.
        std::mutex failureMutex;
        std::exception_ptr failure;
        ParallelRows::forEachBand(0, mBands, qint64(1) << 20, [&](int first, int last) {
            for (int band = first; band < last; ++band) {
                try {
                    blurBand(band);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(failureMutex);
                    if (!failure)
                        failure = std::current_exception();
                }
            }
        });
        if (failure)
            std::rethrow_exception(failure);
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
            edge.samples.resize(size_t(last - edge.first) * size_t(mRowLength));
            std::memcpy(edge.samples.data(), mData + qsizetype(edge.first) * mRowLength,
                        edge.samples.size() * sizeof(Sample));
        });
    }

    const Sample* sourceRow(int band, int y0, int y1, int row) const
    {
        if (row < mTop || row >= mEnd || (row >= y0 && row < y1))
            return mData + qsizetype(row) * mRowLength;
        const Edge& edge = mEdges[size_t(row < y0 ? band : band + 1)];
        return edge.samples.data() + qsizetype(row - edge.first) * mRowLength;
    }

    void blurAcross(const Sample* src, float* padded, float* out) const
    {
        const int reach = mAcross.reach();
        const int n = int(mRowLength);
        if (reach == 0) {
            toFloat(mSimd, src, out, n);
            return;
        }
        const int c = mChannels;
        toFloat(mSimd, src, padded + reach * c, n);
        for (int x = 0; x < reach; ++x)
            for (int ch = 0; ch < c; ++ch) {
                padded[x * c + ch] = padded[reach * c + ch];
                padded[(reach + mW + x) * c + ch] = padded[(reach + mW - 1) * c + ch];
            }
        const float* w = mAcross.w.data();
        if (mSmallRows) {
            rowSmall(mSimd, padded, out, n, w, mAcross.size());
            if (mW % 2 == 1)
                out[n - 1] = smallRowLastValue(padded + n - 1, w, mAcross.size());
        } else {
            rowChain(mSimd, padded, out, n, c, w, mAcross.size());
        }
    }

    void blurBand(int band)
    {
        saveEdge(band);
        saveEdge(band + 1);
        const int y0 = bandStart(band);
        const int y1 = bandStart(band + 1);
        const int k = mDown.size();
        const int reach = mDown.reach();
        // Rows of whole cache lines; room for the rows of four outputs. One line
        // more per row, so rows a power of two long do not all fall into the
        // same sets of the level-one cache, which would evict one another.
        const qsizetype stride = ((mRowLength + 15) & ~qsizetype(15)) + 16;
        const int ringRows = k + 3;
        const qsizetype paddedLength = (qsizetype(mW) + 2 * mAcross.reach()) * mChannels;
        Scratch scratch(size_t(stride) * size_t(ringRows) + size_t(paddedLength) + 16);
        float* ring = scratch.data();
        float* padded = ring + stride * ringRows;
        // The row pass may read a vector past the end (into lanes it discards).
        std::fill_n(padded + paddedLength, 16, 0.0f);
        std::vector<const float*> taps(static_cast<size_t>(ringRows));
        const int n = int(mRowLength);
        const float* w = mDown.w.data();

        int next = std::max(0, y0 - reach);
        for (int y = y0; y < y1;) {
            const int count = y1 - y >= 4 ? 4 : 1;
            for (const int need = std::min(mH - 1, y + count - 1 + reach); next <= need; ++next)
                blurAcross(sourceRow(band, y0, y1, next), padded, ring + stride * (next % ringRows));
            for (int t = 0; t < k + count - 1; ++t)
                taps[size_t(t)] = ring + stride * (std::clamp(y + t - reach, 0, mH - 1) % ringRows);
            Sample* out = mData + qsizetype(y) * mRowLength;
            if (count == 4) {
                Sample* const outs[4] = {out, out + mRowLength, out + 2 * mRowLength, out + 3 * mRowLength};
                fourColumns(mSimd, taps.data(), w, k, outs, n);
            } else {
                column(mSimd, taps.data(), w, k, out, n);
            }
            y += count;
        }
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
    const int kernel = kernelSizeForRadius(radius);
    const int reach = kernel / 2;

    // Rows of nothing but +0 more than half a kernel away from any other sample
    // blur to +0 again (the weights are positive), so they are left as they are:
    // a bevel's heights are 0 all around the sprite.
    std::vector<uchar> content(size_t(h), 0);
    const quint32* bits = reinterpret_cast<const quint32*>(image.constData());
    ParallelRows::forEachBand(0, h, w, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const quint32* line = bits + qsizetype(y) * w;
            quint32 any = 0;
            for (int x = 0; x < w; ++x)
                any |= line[x];
            content[size_t(y)] = any != 0;
        }
    });
    const auto firstRow = std::find(content.begin(), content.end(), 1);
    if (firstRow == content.end())
        return;
    const int first = int(firstRow - content.begin());
    const int last = h - 1 - int(std::find(content.rbegin(), content.rend(), 1) - content.rbegin());
    const int top = std::max(0, first - reach);
    const int bottom = std::min(h - 1, last + reach);

    const Weights across = gaussianWeights(kernel, radius / 2, w == 1);
    const Weights down = gaussianWeights(kernel, radius / 2, h == 1);
    const bool smallRows = across.size() > 1 && across.size() <= 5;
    PlaneBlur<float> blur(image.data(), w, h, 1, across, down, smallRows);
    blur.run(top, bottom + 1);
}

void Blur::gaussianBlur(AngleImage& image, double radius)
{
    if (!(radius > 0) || image.isEmpty())
        return;
    static_assert(sizeof(AngleImage::Pixel) == 2 * sizeof(qint16), "slope pixels are two 16-bit values");
    const int w = image.width();
    const int h = image.height();
    const int kernel = kernelSizeForRadius(radius);
    const Weights across = gaussianWeights(kernel, radius / 2, w == 1);
    const Weights down = gaussianWeights(kernel, radius / 2, h == 1);
    PlaneBlur<qint16> blur(reinterpret_cast<qint16*>(image.data()), w, h, 2, across, down, false);
    blur.run(0, h);
}
