#include "editor/normalmapeditorscene.h"

#include "editor/glgraphicslight.h"
#include "editor/spriteitem.h"
#include "editor/spritelayout.h"
#include "project/body.h"
#include "project/project.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyint.h"

#include <QGraphicsSceneMouseEvent>
#include <QtMath>

NormalMapEditorScene::NormalMapEditorScene()
{
    mLightTimer.setInterval(10);
    connect(&mLightTimer, &QTimer::timeout, this, &NormalMapEditorScene::animateLight);
    mLight = new GLGraphicsLight;
    mLight->setPos(20, 40);
    mLight->setZValue(1000);
    mLight->setBrightness(1.0f);
    addItem(mLight);
}

NormalMapEditorScene::~NormalMapEditorScene()
{
    mLightTimer.stop();
    // The Observer part unregisters itself; the project may be gone already.
    mCurrentSprite = nullptr;
    // The items hold textures of the view's context and processors that may
    // still run: they go while the scene is whole.
    const QList<SpriteItem*> items = mSprites.values();
    mSprites.clear();
    mOrder.clear();
    qDeleteAll(items);
}

void NormalMapEditorScene::observeProject(bool on)
{
    if (!mProject)
        return;
    const QList<const Observable*> observed{mProject->lightColor(), mProject->lightHeight(),
                                            mProject->ambientLightColor(), mProject->lightBrightness()};
    for (const Observable* observable : observed) {
        if (on)
            observable->registerObserver(this);
        else
            observable->unregister(this);
    }
}

void NormalMapEditorScene::setProject(Project* project)
{
    observeProject(false);
    mProject = project;
    observeProject(true);
    syncFromProject();
}

void NormalMapEditorScene::syncFromProject()
{
    if (!mProject)
        return;
    setAmbientLight(mProject->ambientLightColor()->value());
    if (mLight) {
        mLight->setColor(mProject->lightColor()->value());
        mLight->setHeight(float(mProject->lightHeight()->value()));
        mLight->setBrightness(float(mProject->lightBrightness()->value()));
    }
}

void NormalMapEditorScene::observedObjectChanged(const Observable*)
{
    syncFromProject();
    update();
}

void NormalMapEditorScene::observableDestroyed(const Observable*)
{
    // Only the project's light settings are observed: the project is going.
    mProject = nullptr;
}

QList<SpriteItem*> NormalMapEditorScene::spriteItems() const
{
    QList<SpriteItem*> items;
    for (Body* body : mOrder)
        items.append(mSprites.value(body));
    return items;
}

void NormalMapEditorScene::createSpritesForSelection(const QList<Body*>& bodies, QOpenGLWidget* glWidget)
{
    if (!bodies.isEmpty() && mLightNotPlaced) {
        mLight->setPos(100, 100);
        mLightNotPlaced = false;
    }
    QHash<Body*, SpriteItem*> old = mSprites;
    mSprites.clear();
    mOrder.clear();

    QList<QSizeF> sizes;
    for (Body* body : bodies) {
        if (mSprites.contains(body))
            continue;
        SpriteItem* item = old.take(body);
        if (!item) {
            item = new SpriteItem(body, glWidget);
            item->setZValue(0);
            item->setPixelSelection(FloatImage());
            connect(item, &SpriteItem::updateFailed, this, &NormalMapEditorScene::processingFailed);
            addItem(item);
        }
        mSprites.insert(body, item);
        mOrder.append(body);
        sizes.append(item->boundingRect().size());
    }

    const SpriteLayout layout = SpriteLayout::arrange(sizes, mEditorSize);
    for (int i = 0; i < mOrder.size(); ++i)
        mSprites.value(mOrder.at(i))->setPos(layout.positions.at(i));
    setSceneRect(layout.sceneRect);

    setCurrentSprite(mOrder.size() == 1 ? mSprites.value(mOrder.first()) : nullptr);
    qDeleteAll(old);
}

void NormalMapEditorScene::setCurrentSprite(SpriteItem* item)
{
    if (item == mCurrentSprite)
        return;
    if (mCurrentSprite)
        mCurrentSprite->resetTempNormalMap();
    mCurrentSprite = item;
}

QPointF NormalMapEditorScene::spritesCenter() const
{
    if (mSprites.isEmpty())
        return QPointF();
    QPointF sum;
    for (SpriteItem* item : mSprites) {
        const QRectF rect = item->boundingRect();
        sum += item->scenePos() + QPointF(rect.width() / 2, rect.height() / 2);
    }
    return sum / double(mSprites.size());
}

QPointF NormalMapEditorScene::lightPosition() const
{
    if (mSprites.isEmpty())
        return QPointF(0, 0);
    return mLight->nextPos() - spritesCenter();
}

void NormalMapEditorScene::toggleLightAnimation(bool on)
{
    if (on) {
        mLightClock.start();
        mLightTimer.start();
    } else {
        mLightTimer.stop();
    }
}

void NormalMapEditorScene::animateLight()
{
    // The time since the last tick, so the speed does not depend on the timer's jitter.
    rotateLight(mLightClock.restart());
}

void NormalMapEditorScene::rotateLight(qint64 milliseconds)
{
    if (mSprites.isEmpty())
        return;
    const QPointF centre = spritesCenter();
    const QPointF v = mLight->nextPos() - centre;
    const double angle = qDegreesToRadians(double(milliseconds) * 360.0 / 4000.0);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    mLight->setNextPos(centre + QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c));
}

void NormalMapEditorScene::setLightPosition()
{
    mLight->setNextPos(mLastMousePos);
}

GLGraphicsLight* NormalMapEditorScene::lightUnderMouse(QGraphicsSceneMouseEvent* event) const
{
    const QList<QGraphicsItem*> under = items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder);
    if (!under.isEmpty() && under.first() == mLight)
        return mLight;
    return nullptr;
}

void NormalMapEditorScene::setDisplayMode(GLSpriteShader::DisplayMode mode)
{
    GLGraphicsScene::setDisplayMode(mode);
    mDisplayMode = mode;
    if (mode >= GLSpriteShader::Texture && mode <= GLSpriteShader::NormalMap)
        mLight->setVisible(mode == GLSpriteShader::LitSurface || mode == GLSpriteShader::LitTexture);
    update();
}

void NormalMapEditorScene::setEditorSize(const QSize& size)
{
    mEditorSize = size;
}

void NormalMapEditorScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    mLastMousePos = event->scenePos();
    GLGraphicsScene::mouseMoveEvent(event);
}
