#include "imaging/floatpainter.h"

#include "imaging/imagecover.h"

#include <cmath>

namespace {

template <class Mode>
inline float blend(float d, float s)
{
    if constexpr (std::same_as<Mode, FloatBlendMode::Set>)
        return s;
    else if constexpr (std::same_as<Mode, FloatBlendMode::Add>)
        return d + s;
    else if constexpr (std::same_as<Mode, FloatBlendMode::Max>)
        return d > s ? d : s;
    else
        return s < d ? s : d;
}

template <class Mode>
inline float blendMasked(float d, float s, float m)
{
    if constexpr (std::same_as<Mode, FloatBlendMode::Set>)
        return m * s + (1.0f - m) * d;
    else if constexpr (std::same_as<Mode, FloatBlendMode::Add>)
        return m * s + d;
    else if constexpr (std::same_as<Mode, FloatBlendMode::Max>) {
        const float v = m * s + (1.0f - m) * d;
        return d > v ? d : v;
    } else {
        const float v = m * s + (1.0f - m) * d;
        return v < d ? v : d;
    }
}

} // namespace

FloatPainter::FloatPainter(FloatImage* target) : mTarget(target) {}

FloatPainter::~FloatPainter() = default;

void FloatPainter::setMask(const FloatImage& mask)
{
    mMask = mask.isEmpty() ? FloatImage() : mask;
}

QRect FloatPainter::adjustedBoundingRect(const QRect& rect) const
{
    const QRect whole = mTarget->rect();
    return rect.isNull() ? whole : rect & whole;
}

QRect FloatPainter::writableRect() const
{
    const QRect target = imageCover(*mTarget);
    return mMask.isEmpty() ? target : target & imageCover(mMask);
}

template <class Mode>
void FloatPainter::paintArea(const QRect& area, const float* source, qsizetype sourceWidth, int dx, int dy)
{
    if (area.isEmpty())
        return;
    const qsizetype width = mTarget->width();
    float* target = mTarget->data();
    const float* mask = mMask.isEmpty() ? nullptr : mMask.constData();
    const qsizetype maskWidth = mMask.width();
    const int n = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        float* d = target + y * width + area.left();
        const float* s = source + (y + dy) * sourceWidth + (area.left() + dx);
        if (mask) {
            const float* m = mask + y * maskWidth + area.left();
            for (int i = 0; i < n; ++i)
                d[i] = blendMasked<Mode>(d[i], s[i], m[i]);
        } else {
            for (int i = 0; i < n; ++i)
                d[i] = blend<Mode>(d[i], s[i]);
        }
    }
}

void FloatPainter::fill(float value)
{
    if (mMask.isEmpty())
        mTarget->fill(value);
    else
        fillRect<FloatBlendMode::Set>(0, 0, mTarget->width(), mTarget->height(), value);
}

template <class Mode>
    requires std::same_as<Mode, FloatBlendMode::Set>
void FloatPainter::fillRect(int x, int y, int w, int h, float value)
{
    const QRect area = QRect(x, y, w, h) & writableRect();
    if (area.isEmpty())
        return;
    const qsizetype width = mTarget->width();
    float* target = mTarget->data();
    const float* mask = mMask.isEmpty() ? nullptr : mMask.constData();
    const qsizetype maskWidth = mMask.width();
    for (int row = area.top(); row <= area.bottom(); ++row) {
        float* d = target + row * width;
        if (mask) {
            const float* m = mask + row * maskWidth;
            for (int i = area.left(); i <= area.right(); ++i)
                d[i] = blendMasked<Mode>(d[i], value, m[i]);
        } else {
            for (int i = area.left(); i <= area.right(); ++i)
                d[i] = value;
        }
    }
}

void FloatPainter::copy(const FloatImage& source)
{
    if (source.size() == mTarget->size() && source.pixels().size() == qsizetype(source.width()) * source.height()) {
        mTarget->setPixels(source.pixels());
        return;
    }
    // Outside the usual use: a source of another size goes where both exist, unmasked.
    const FloatImage mask = mMask;
    mMask = FloatImage();
    overlay<FloatBlendMode::Set>(source, QRect());
    mMask = mask;
}

void FloatPainter::copy(const FloatImage& source, const QRect& rect)
{
    overlay<FloatBlendMode::Set>(source, rect);
}

template <class Mode>
    requires std::same_as<Mode, FloatBlendMode::Set> || std::same_as<Mode, FloatBlendMode::Add>
void FloatPainter::overlay(const FloatImage& source, const QRect& rect)
{
    if (source.width() == 0 && source.height() == 0)
        return;
    const QRect area = adjustedBoundingRect(rect) & imageCover(source) & writableRect();
    paintArea<Mode>(area, source.constData(), source.width(), 0, 0);
}

void FloatPainter::overlayAdd(const FloatImage& source, const QRect& rect)
{
    overlay<FloatBlendMode::Add>(source, rect);
}

template <class Mode>
    requires std::same_as<Mode, FloatBlendMode::Set>
void FloatPainter::setPixel(float x, float y, float value)
{
    // std::round: adding 0.5 first would round 0.49999997 up and, past 2^23,
    // land on the even neighbour.
    const float rx = std::round(x);
    const float ry = std::round(y);
    const QRect writable = writableRect();
    if (!(rx >= float(writable.left()) && rx <= float(writable.right()) && ry >= float(writable.top())
          && ry <= float(writable.bottom())))
        return;
    const int ix = int(rx);
    const int iy = int(ry);
    float* d = mTarget->data() + qsizetype(iy) * mTarget->width() + ix;
    if (!mMask.isEmpty()) {
        const float m = mMask.constData()[qsizetype(iy) * mMask.width() + ix];
        value = value * m + *d * (1.0f - m);
    }
    *d = value;
}

template <class Mode>
    requires std::same_as<Mode, FloatBlendMode::Set> || std::same_as<Mode, FloatBlendMode::Max>
    || std::same_as<Mode, FloatBlendMode::Min>
void FloatPainter::blit(const QPoint& point, const FloatImage& source, QRect sourceRect)
{
    if (source.width() == 0 && source.height() == 0)
        return;
    const QRect s = (sourceRect.isNull() ? source.rect() : sourceRect) & imageCover(source);
    if (s.isEmpty())
        return;
    const QRect area = QRect(point, s.size()) & writableRect();
    paintArea<Mode>(area, source.constData(), source.width(), s.left() - point.x(), s.top() - point.y());
}

template void FloatPainter::fillRect<FloatBlendMode::Set>(int, int, int, int, float);
template void FloatPainter::overlay<FloatBlendMode::Set>(const FloatImage&, const QRect&);
template void FloatPainter::overlay<FloatBlendMode::Add>(const FloatImage&, const QRect&);
template void FloatPainter::setPixel<FloatBlendMode::Set>(float, float, float);
template void FloatPainter::blit<FloatBlendMode::Set>(const QPoint&, const FloatImage&, QRect);
template void FloatPainter::blit<FloatBlendMode::Max>(const QPoint&, const FloatImage&, QRect);
template void FloatPainter::blit<FloatBlendMode::Min>(const QPoint&, const FloatImage&, QRect);
