/*
 * Keeps the state of the preview light and paints its handle in the scene. Positions set by code
 * are parked until phase 1 of the scene's advance, yet nextPos() and glPos() report them at once,
 * so the lighting does not lag behind. The bounding rectangle is divided by the view scale, which
 * keeps the icon's screen size constant. The point light is an SVG rendered into a cached image,
 * the directional light a polygon turned towards the scene's centre.
 */
#include "editor/glgraphicslight.h"

#include "editor/shaderresources.h"

#include <QFile>
#include <QGraphicsScene>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QSvgRenderer>

#include <cmath>

GLGraphicsLight::GLGraphicsLight()
{
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsMovable);
    setLightMode(PointLight);
    loadSvgData();
}

void GLGraphicsLight::loadSvgData()
{
    ShaderResources::registerResources();
    QFile file(QStringLiteral("://icons/light-cursor.svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        mSvgData.clear();
        return;
    }
    mSvgData = QString::fromUtf8(file.readAll());
}

// Recolours the SVG by replacing text, so the file must spell both colours exactly as here. The
// order matters little for a white light: name() returns lower-case "#ffffff", which the
// case-sensitive second replacement leaves alone. The colour's alpha is dropped.
QByteArray GLGraphicsLight::updateSvgData(const QColor& color) const
{
    QString svg = mSvgData;
    svg.replace(QStringLiteral("#5E75B9"), color.name());
    // Green weighs most: yellow reaches 0.2126 + 0.7152 = 0.9278 and gets the dark sun, while pure
    // blue stays at 0.0722 and keeps the white one.
    const double luminance = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    if (luminance > 0.5)
        svg.replace(QStringLiteral("#FFFFFF"), QStringLiteral("#000000"));
    return svg.toUtf8();
}

void GLGraphicsLight::setColor(const QColor& color)
{
    mColor = color;
    update();
}

void GLGraphicsLight::setNextPos(const QPointF& pos)
{
    mNextPos = pos;
    mHasNextPos = true;
}

QPointF GLGraphicsLight::nextPos() const
{
    return mHasNextPos ? mNextPos : scenePos();
}

QVector3D GLGraphicsLight::glPos() const
{
    const QPointF p = nextPos();
    return QVector3D(float(p.x()), float(p.y()), mHeight);
}

void GLGraphicsLight::advance(int phase)
{
    // The scene calls every item with phase 0 first and phase 1 second; moving in the second lets
    // items prepare against unchanged positions.
    if (phase == 1 && mHasNextPos) {
        setPos(mNextPos);
        mHasNextPos = false;
    }
}

void GLGraphicsLight::setLightMode(LightMode mode)
{
    // Must come before mSize changes, since boundingRect() is computed from it and the scene has
    // to drop the old area first.
    prepareGeometryChange();
    mLightMode = mode;
    mSize = mode == DirectionalLight ? QSizeF(40, 40) : QSizeF(35, 35);
    update();
}

void GLGraphicsLight::scaleFactorChanged(double factor)
{
    prepareGeometryChange();
    mScaleFactor = factor;
}

QRectF GLGraphicsLight::boundingRect() const
{
    // At scale 2 a 35 unit icon spans 17.5 scene units, which the view enlarges back to 35 pixels.
    // The factor must not be zero.
    const double w = mSize.width() / mScaleFactor;
    const double h = mSize.height() / mScaleFactor;
    return QRectF(-w / 2, -h / 2, w, h);
}

void GLGraphicsLight::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (mLightMode == DirectionalLight)
        renderDirectionalLight(painter);
    else
        renderPointLight(painter);
}

void GLGraphicsLight::renderPointLight(QPainter* painter)
{
    // Twice the on-screen size, sharp on high-density screens.
    const QSize target(int(mSize.width() * 2), int(mSize.height() * 2));
    // Zooming changes neither value, so the SVG is parsed again only for a new colour or size; the
    // null image at the start forces the first rendering.
    if (mIconImage.size() != target || mIconColor != mColor) {
        mIconColor = mColor;
        mIconImage = QImage(target, QImage::Format_ARGB32_Premultiplied);
        mIconImage.fill(Qt::transparent);
        QSvgRenderer renderer(updateSvgData(mColor));
        QPainter iconPainter(&mIconImage);
        iconPainter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&iconPainter, QRectF(QPointF(0, 0), QSizeF(target)));
        ++mIconRenderCount;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), mIconImage, QRectF(mIconImage.rect()));
}

void GLGraphicsLight::renderDirectionalLight(QPainter* painter)
{
    const double w = mSize.width() / mScaleFactor;
    const double h = mSize.height() / mScaleFactor;
    // Unturned, the arrow points right: at size 40 its tip is (20, 0) and its shaft runs from x =
    // -20 to 0, 20 high.
    const QPolygonF arrow({{0, -h / 2}, {w / 2, 0}, {0, h / 2}, {0, h / 4}, {-w / 2, h / 4}, {-w / 2, -h / 4},
                           {0, -h / 4}});
    // The scene rectangle's centre, also when the rectangle does not start at the origin.
    const QPointF centre = scene() ? scene()->sceneRect().center() : QPointF();
    // QLineF's angle is counter-clockwise with y up; the painter's rotation is clockwise with y down.
    const double angle = QLineF(scenePos(), centre).angle();
    painter->save();
    QTransform turn;
    // A light straight above the centre has a line pointing down, angle 270; rotating by -270
    // equals 90 clockwise and turns the right-pointing arrow down.
    turn.rotate(-angle);
    painter->setTransform(turn, true);
    QColor fill = mColor;
    fill.setAlpha(mHovered ? 160 : 255);
    QPen pen(Qt::black, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(fill);
    painter->drawPolygon(arrow);
    painter->restore();
}

void GLGraphicsLight::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // Selectable only under the pointer, so selecting elsewhere does not pick up the light.
    // Clearing the flag on leaving also deselects it.
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    mHovered = true;
    QGraphicsItem::hoverEnterEvent(event);
    update();
}

void GLGraphicsLight::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    mHovered = false;
    QGraphicsItem::hoverLeaveEvent(event);
    update();
}
