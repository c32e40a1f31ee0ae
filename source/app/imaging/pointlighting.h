#pragma once

#include <QColor>
#include <QImage>
#include <QVector3D>
#include <QVector4D>

// A sprite lit on the CPU by one coloured point light and an ambient colour through
// its normal map: the lit-sprite and lit-animation exports and pattern previews.
class PointLighting
{
public:
    void setLightColor(const QColor& color, float brightness);
    void setAmbientLightColor(const QColor& color);
    // x to the right and y downward in sprite pixels, z the height above the sprite.
    void setLightPosition(const QVector3D& position);

    // An ARGB32 image of the sprite's size; the normal map is at least as large.
    QImage render(const QImage& sprite, const QImage& normalMap) const;

    static QVector4D rgbaVector(unsigned int color);
    static QVector3D rgbVector(unsigned int color);
    static unsigned int rgbaColor(QVector4D& color);

private:
    QColor mLightColor = QColor(255, 255, 255, 255);
    QColor mAmbientColor = QColor(127, 127, 127, 255);
    float mBrightness = 1.0f;
    QVector3D mLightPosition = QVector3D(0, 0, 32);
};
