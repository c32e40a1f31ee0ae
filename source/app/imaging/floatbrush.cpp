#include "imaging/floatbrush.h"

FloatBrush::~FloatBrush() = default;

void FloatBrush::prepare()
{
}

void FloatBrush::setSize(const QSizeF& size)
{
    mSize = size;
    prepare();
}

FloatBrushFunc::FloatBrushFunc()
{
    mSize = QSizeF(-1, -1);
}

void FloatBrushFunc::setMagnitude(float magnitude)
{
    mMagnitude = magnitude;
    prepare();
}

void FloatBrushFunc::setRimWidthRel(float rimWidthRel)
{
    mRimWidthRel = rimWidthRel;
    prepare();
}
