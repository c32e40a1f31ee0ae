#pragma once

#include <QtGlobal>

#include <cmath>

// Rounding and range rules shared by every conversion and blend that stores
// slopes, kept in one place so the vector paths can be checked against them.
namespace SlopeMath {

// Largest stored slope component: 127 * 256.
constexpr qint16 maxStoredSlope = 32512;

// Round to nearest with halves away from zero, in single precision.
inline float roundHalfAway(float v)
{
    return std::trunc(v + std::copysign(0.5f, v));
}

// A slope v (in slope units) as a stored component: clamped to [-128, 127],
// then 256 * v rounded. NaN counts as below the range.
inline qint16 storeSlope(float v)
{
    if (!(v >= -128.0f))
        v = -128.0f;
    if (v > 127.0f)
        return maxStoredSlope;
    const float s = v * 256.0f;
    return qint16(int(s + std::copysign(0.5f, s)));
}

// Negation that keeps a slope's direction: -32768 has no counterpart in 16
// bits, so it turns into the largest stored slope instead of staying negative.
inline qint16 negate(qint16 v)
{
    return v == -32768 ? maxStoredSlope : qint16(-v);
}

} // namespace SlopeMath
