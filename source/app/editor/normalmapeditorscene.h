#pragma once

#include "editor/glgraphicsscene.h"
#include "imaging/angleimage.h"
#include "imaging/floatimage.h"
#include "imaging/tilechanges.h"
#include "properties/notification/observer.h"
#include "tools/painttool.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QTimer>

class Body;
class Filter;
class GLGraphicsLight;
class PixelSelectionModel;
class QTabletEvent;
class ToolCursor;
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
    explicit NormalMapEditorScene(PixelSelectionModel* pixelSelectionModel = nullptr);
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

    void enter() override;
    void leave() override;

    // Tools and filters announce their previews and commits through signals;
    // the scene routes them to the current sprite or to every sprite.
    void addTool(PaintTool* tool);
    void addFilter(Filter* filter);
    PaintTool* activeTool() const { return mActiveTool; }
    PaintTool::InteractionMode interactionMode() const { return mInteractionMode; }
    ToolCursor* toolCursor() const { return mToolCursor; }
    QGraphicsItem* toolGraphicsItem() const { return mToolGraphicsItem; }
    float pressure() const { return mPressure; }
    PixelSelectionModel* pixelSelectionModel() const { return mPixelSelectionModel; }
    void adjustSpriteToInteractionMode(SpriteItem* item);
    void setCursorOnViews(const QCursor& cursor);
    void setToolGraphicsItem(QGraphicsItem* item);
    // Called by the view before the mouse events that a pen produces.
    void tabletEvent(QTabletEvent* event) override;

signals:
    // A background step of a sprite's normal map failed; the last good map stays.
    void processingFailed(const QString& message);

public slots:
    void toggleLightAnimation(bool on);
    void animateLight();
    // Turns the light about the sprites' centre by the angle that this many
    // milliseconds of rotation make (a full turn in 4000 ms).
    void rotateLight(double milliseconds);
    // Key P: the light goes to the last pointer position.
    void setLightPosition();

    void setActiveTool(PaintTool* tool);
    void setInteractionMode(PaintTool::InteractionMode mode);
    void adjustSpritesToInteractionMode();
    void setScalableCursor(const ScalableToolCursor& cursor);
    void setTempNormalMapForCurrentSprite(const AngleImage& map, const QRect& rect);
    void commitNormalMapForCurrentSprite(const QString& undoText);
    void setSelectionForCurrentSprite(const FloatImage& mask, const QString& undoText, bool mergeable);
    void setTemporaryNormalMap(Body* body, const AngleImage& map, const QRect& rect,
                               const TileChanges& changes = TileChanges());
    void commitNormalMaps(const QString& undoText);
    void resetTemporaryNormalMaps();
    void pixelSelectionChanged(Body* body, const FloatImage& mask);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void observeProject(bool on);
    void startObserving(SpriteItem* item);
    void stopObserving(SpriteItem* item);
    bool toolTakesMouse() const;
    QPointF spritePos(const QPointF& scenePos) const;
    FloatImage selectionOf(Body* body) const;
    void sendCurrentImagesToTool();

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
    // The clock's reading at the last rotation step, in nanoseconds.
    qint64 mLightClockTicked = 0;
    QSize mEditorSize{-1, -1};
    bool mLightNotPlaced = true;
    PixelSelectionModel* mPixelSelectionModel;
    PaintTool::InteractionMode mInteractionMode = PaintTool::Paint;
    PaintTool* mActiveTool = nullptr;
    QGraphicsItem* mToolGraphicsItem = nullptr;
    ToolCursor* mToolCursor;
    PaintTool* mEraserTool = nullptr;
    PaintTool* mToolBeforeEraser = nullptr;
    float mPressure = 1.0f;
    bool mMousePressed = false;
};
