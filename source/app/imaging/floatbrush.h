#pragma once

#include <QIcon>
#include <QSizeF>

// The stamp profile of a brush tool: a value for every offset or distance from the
// brush centre.
class FloatBrush
{
public:
    FloatBrush() = default;
    virtual ~FloatBrush();

    virtual float value(float x, float y) const = 0;
    virtual float value(float r) const = 0;
    // Recomputes what derives from the parameters.
    virtual void prepare();

    void setSize(const QSizeF& size);
    QSizeF size() const { return mSize; }

protected:
    QSizeF mSize = QSizeF(-1, -1);
};

// A brush with a magnitude in its core and a soft rim of a relative width.
class FloatBrushFunc : public FloatBrush
{
public:
    FloatBrushFunc();

    void prepare() override = 0;
    // The picture of the brush's profile on its contour button.
    virtual QIcon icon() const = 0;

    void setMagnitude(float magnitude);
    float magnitude() const { return mMagnitude; }
    // The rim's width as a fraction of the radius: 0 a hard edge, 1 all rim.
    void setRimWidthRel(float rimWidthRel);
    float rimWidthRel() const { return mRimWidthRel; }

protected:
    float mMagnitude = 0.0f;
    float mRimWidthRel = 0.0f;
};
