#include "editor/spriteitem.h"

#include "project/body.h"
#include "project/sprite.h"

SpriteItem::SpriteItem(Body* body, QOpenGLWidget* glWidget)
    : QObject(nullptr)
    , GLGraphicsSprite(body->sprite()->size(), glWidget)
    , mBody(body)
    , mProcessor(body, false, false)
{
    setTexture(mBody->sprite()->image());
    setNormals(mProcessor.normalMap(), false);
    update();
    connect(&mProcessor, &NormalMapProcessor::normalMapChanged, this, &SpriteItem::normalMapChanged);
    connect(mProcessor.worker(), &AsyncUpdateThreadBase::updateFailed, this, &SpriteItem::updateFailed);
    mBody->sprite()->registerObserver(this);
}

SpriteItem::~SpriteItem()
{
    mProcessor.waitForCompletion();
    mBody->sprite()->unregister(this);
}

void SpriteItem::setTempNormalMap(const AngleImage& map, const QRect& rect, const TileChanges& changes)
{
    mProcessor.setTemporaryNormalMap(map, rect, changes);
}

void SpriteItem::resetTempNormalMap()
{
    mProcessor.resetTemporaryNormalMap();
}

void SpriteItem::commitNormalMap(const QString& undoText)
{
    mProcessor.copyTemporaryNormalMapToBody(undoText);
}

void SpriteItem::setPixelSelection(const FloatImage& mask)
{
    setSelection(mask);
    mProcessor.setPixelSelection(mask);
}

void SpriteItem::normalMapChanged(const QImage& image)
{
    setNormals(image, false);
}

void SpriteItem::observedObjectChanged(const Observable* observable)
{
    Q_UNUSED(observable);
    setTexture(mBody->sprite()->image());
}
