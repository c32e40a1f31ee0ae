#pragma once

#include "imaging/angleimage.h"
#include "imaging/floatimage.h"

#include <QPoint>
#include <QRect>

#include <concepts>

// Blend modes of the angle-image painter, chosen at compile time. Overlay
// computes as Set; it is the smoothing brush's own tag.
namespace AngleBlendMode {
struct Set {};
struct Add {};
struct Overlay {};
} // namespace AngleBlendMode

// Writes slopes into one angle image: fills, copies, overlays and blits, each
// slope combined with the old one by a blend mode, weighted by an optional
// mask, then clamped and rounded back to 1/256 units. Every operation clips to
// the target, the source and the mask, so no call writes or reads outside them.
class AngleImagePainter
{
public:
    using Pixel = AngleImage::Pixel;

    explicit AngleImagePainter(AngleImage* target);

    // One weight per target pixel; an empty image paints without mask.
    void setMask(const FloatImage& mask);

    // The whole target for a null rectangle, else the rectangle clipped to it.
    QRect adjustedBoundingRect(const QRect& rect) const;

    void fill(Pixel pixel);

    template <class Mode>
        requires std::same_as<Mode, AngleBlendMode::Set> || std::same_as<Mode, AngleBlendMode::Overlay>
    void fillRect(int x, int y, int w, int h, Pixel pixel);

    // Unmasked: the source's pixels, shared (a source of another size is laid
    // where both exist); masked: a Set overlay over the whole target.
    void copy(const AngleImage& source);

    template <class Mode>
        requires std::same_as<Mode, AngleBlendMode::Set> || std::same_as<Mode, AngleBlendMode::Add>
        || std::same_as<Mode, AngleBlendMode::Overlay>
    void overlay(const AngleImage& source, const QRect& rect);

    template <class Mode>
        requires std::same_as<Mode, AngleBlendMode::Set> || std::same_as<Mode, AngleBlendMode::Add>
    void blit(const QPoint& point, const AngleImage& source, QRect sourceRect);

private:
    template <class Mode, bool Constant>
    void paintArea(const QRect& area, const Pixel* source, qsizetype sourceWidth, int dx, int dy);
    QRect writableRect() const;

    AngleImage* mTarget;
    FloatImage mMask;
};
