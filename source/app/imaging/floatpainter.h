#pragma once

#include "imaging/floatimage.h"

#include <QPoint>
#include <QRect>

#include <concepts>

// Blend modes of the float painter, chosen at compile time.
namespace FloatBlendMode {
struct Set {};
struct Add {};
struct Max {};
struct Min {};
} // namespace FloatBlendMode

// Writes into one float image: fills, overlays and blits, each sample combined
// with the old one by a blend mode and weighted by an optional mask. Every
// operation clips to the target, the source and the mask, so no call writes or
// reads outside them.
class FloatPainter
{
public:
    explicit FloatPainter(FloatImage* target);
    virtual ~FloatPainter();

    // One weight per target pixel; an empty image paints without mask.
    void setMask(const FloatImage& mask);

    void fill(float value);

    template <class Mode>
        requires std::same_as<Mode, FloatBlendMode::Set>
    void fillRect(int x, int y, int w, int h, float value);

    // The source's samples, shared; unmasked. A source of another size is
    // overlaid where both images exist.
    void copy(const FloatImage& source);
    void copy(const FloatImage& source, const QRect& rect);

    template <class Mode>
        requires std::same_as<Mode, FloatBlendMode::Set> || std::same_as<Mode, FloatBlendMode::Add>
    void overlay(const FloatImage& source, const QRect& rect);
    void overlayAdd(const FloatImage& source, const QRect& rect);

    template <class Mode>
        requires std::same_as<Mode, FloatBlendMode::Set>
    void setPixel(float x, float y, float value);

    template <class Mode>
        requires std::same_as<Mode, FloatBlendMode::Set> || std::same_as<Mode, FloatBlendMode::Max>
        || std::same_as<Mode, FloatBlendMode::Min>
    void blit(const QPoint& point, const FloatImage& source, QRect sourceRect);

    // The whole target for a null rectangle, else the rectangle clipped to it.
    QRect adjustedBoundingRect(const QRect& rect) const;

private:
    template <class Mode>
    void paintArea(const QRect& area, const float* source, qsizetype sourceWidth, int dx, int dy);
    // Where the painter may write: the target, and the mask's cover when masked.
    QRect writableRect() const;

    FloatImage* mTarget;
    FloatImage mMask;
};
