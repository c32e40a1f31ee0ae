#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVector3D>

// The preview's light: an item the user drags, carrying the light's colour,
// height and brightness for the frame, painted as an icon in the light's own
// colour that keeps its size on screen at any zoom. Positions set from code
// (rotation, key P) wait for the scene's next advance step.
class GLGraphicsLight : public QGraphicsItem
{
public:
    enum LightMode : int { PointLight = 0, DirectionalLight = 1 };

    GLGraphicsLight();

    void loadSvgData();
    // The icon text with the disc in the colour and, on light colours, a dark sun.
    QByteArray updateSvgData(const QColor& color) const;

    void setColor(const QColor& color);
    QColor color() const { return mColor; }
    void setHeight(float height) { mHeight = height; }
    float height() const { return mHeight; }
    void setBrightness(float brightness) { mBrightness = brightness; }
    float brightness() const { return mBrightness; }

    void setNextPos(const QPointF& pos);
    QPointF nextPos() const;
    bool hasNextPos() const { return mHasNextPos; }
    QVector3D glPos() const;

    void setLightMode(LightMode mode);
    LightMode lightMode() const { return mLightMode; }

    void scaleFactorChanged(double factor);
    double scaleFactor() const { return mScaleFactor; }
    bool isHovered() const { return mHovered; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void advance(int phase) override;

    // The icon as last rendered, for tests.
    QImage iconImage() const { return mIconImage; }
    int iconRenderCount() const { return mIconRenderCount; }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void renderPointLight(QPainter* painter);
    void renderDirectionalLight(QPainter* painter);

    bool mHovered = false;
    QSizeF mSize{35, 35};
    float mHeight = 5.0f;
    QColor mColor{255, 255, 255, 196};
    float mBrightness = 1.0f;
    double mScaleFactor = 1.0;
    QPointF mNextPos{0, 0};
    bool mHasNextPos = false;
    LightMode mLightMode = PointLight;
    QString mSvgData;
    QImage mIconImage;
    QColor mIconColor;
    int mIconRenderCount = 0;
};
