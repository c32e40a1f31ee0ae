#pragma once

#include "editor/glgraphicsscene.h"
#include "properties/notification/observer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QTimer>

class Body;
class GLGraphicsLight;
class Project;
class QGraphicsSceneMouseEvent;
class QOpenGLWidget;
class SpriteItem;

// The scene of the normal-map editor: one sprite item per selected body laid
// out in rows, and the light, kept in step with the project's light settings,
// circling the sprites on request and moved to the pointer with key P.
class NormalMapEditorScene : public GLGraphicsScene, public Observer
{
    Q_OBJECT
public:
    NormalMapEditorScene();
    ~NormalMapEditorScene() override;

    GLGraphicsLight* light() const { return mLight; }
    Project* project() const { return mProject; }
    void setProject(Project* project);
    void syncFromProject();

    void createSpritesForSelection(const QList<Body*>& bodies, QOpenGLWidget* glWidget);
    QList<SpriteItem*> spriteItems() const;
    SpriteItem* spriteItem(Body* body) const { return mSprites.value(body); }
    SpriteItem* currentSprite() const { return mCurrentSprite; }
    void setCurrentSprite(SpriteItem* item);

    // The mean of the sprite items' centres.
    QPointF spritesCenter() const;
    // The light relative to the centre of the shown sprites; (0, 0) without sprites.
    QPointF lightPosition() const;
    GLGraphicsLight* lightUnderMouse(QGraphicsSceneMouseEvent* event) const;
    QPointF lastMousePos() const { return mLastMousePos; }
    bool lightAnimationRunning() const { return mLightTimer.isActive(); }

    void setDisplayMode(GLSpriteShader::DisplayMode mode) override;
    void setEditorSize(const QSize& size) override;
    QSize editorSize() const { return mEditorSize; }

    void observedObjectChanged(const Observable* observable) override;
    void observableDestroyed(const Observable* observable) override;

signals:
    // A background step of a sprite's normal map failed; the last good map stays.
    void processingFailed(const QString& message);

public slots:
    void toggleLightAnimation(bool on);
    void animateLight();
    // Turns the light about the sprites' centre by the angle that this many
    // milliseconds of rotation make (a full turn in 4000 ms).
    void rotateLight(qint64 milliseconds);
    // Key P: the light goes to the last pointer position.
    void setLightPosition();

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void observeProject(bool on);

    GLGraphicsLight* mLight;
    Project* mProject = nullptr;
    QHash<Body*, SpriteItem*> mSprites;
    // The bodies in the order they were laid out, so the scene's behaviour
    // does not depend on the hash's order.
    QList<Body*> mOrder;
    SpriteItem* mCurrentSprite = nullptr;
    GLSpriteShader::DisplayMode mDisplayMode = GLSpriteShader::LitTexture;
    QPointF mLastMousePos{0, 0};
    QTimer mLightTimer;
    QElapsedTimer mLightClock;
    QSize mEditorSize{-1, -1};
    bool mLightNotPlaced = true;
};
