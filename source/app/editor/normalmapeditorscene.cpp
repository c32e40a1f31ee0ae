/*
 * Holds one item per selected body, the light and the tool cursor, and passes input and image
 * changes between them, the active paint tool and the project. createSpritesForSelection() builds
 * the items, and a body becomes the current sprite only when it is the sole one. Tools work on
 * that current sprite, while filters address items by body. Results return as signals: temporary
 * maps go to an item for display, commits go through the item, and selections go through the
 * selection model. Mouse events are offered to the scene's items first and reach the tool only if
 * none accepted them.
 */
#include "editor/normalmapeditorscene.h"

#include "editor/glgraphicslight.h"
#include "editor/spriteitem.h"
#include "editor/spritelayout.h"
#include "editor/toolcursor.h"
#include "project/body.h"
#include "project/pixelselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "tools/filters/filter.h"
#include "tools/painttooleraser.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyint.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPixmap>
#include <QTabletEvent>
#include <QtMath>

NormalMapEditorScene::NormalMapEditorScene(PixelSelectionModel* pixelSelectionModel)
    : mPixelSelectionModel(pixelSelectionModel)
{
    mToolCursor = new ToolCursor;
    addItem(mToolCursor);
    mLightTimer.setInterval(10);
    connect(&mLightTimer, &QTimer::timeout, this, &NormalMapEditorScene::animateLight);
    mLight = new GLGraphicsLight;
    mLight->setPos(20, 40);
    // High above the sprites, which sit at 0, so that the light can be grabbed where it overlaps
    // one.
    mLight->setZValue(1000);
    mLight->setBrightness(1.0f);
    addItem(mLight);
    if (mPixelSelectionModel)
        connect(mPixelSelectionModel, &PixelSelectionModel::selectionChanged, this,
                &NormalMapEditorScene::pixelSelectionChanged);
    adjustSpritesToInteractionMode();
}

NormalMapEditorScene::~NormalMapEditorScene()
{
    mLightTimer.stop();
    // The tool's item belongs to the tool: it leaves before the sprite items go.
    setToolGraphicsItem(nullptr);
    // Needs the item and its body, so it runs before the items are deleted.
    stopObserving(mCurrentSprite);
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

// Unregisters from the old project while mProject still points to it, then registers with the new
// one. Null is allowed and leaves light and ambient colour as they were.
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

// Changes of the current sprite's image or painted map concern only the tool and return early.
// Anything else is taken for one of the four light settings, and all of them are read again.
void NormalMapEditorScene::observedObjectChanged(const Observable* observable)
{
    if (mCurrentSprite) {
        Body* body = mCurrentSprite->body();
        if (observable == body->sprite()) {
            if (mActiveTool)
                mActiveTool->updateTexture(body->sprite()->image());
            return;
        }
        if (observable == body->paintedNormalMap()) {
            if (mActiveTool)
                mActiveTool->updateNormalMap(body->paintedNormalMap()->image());
            return;
        }
    }
    syncFromProject();
    update();
}

void NormalMapEditorScene::observableDestroyed(const Observable* observable)
{
    // The loss of an image of the current body says nothing about the project, so mProject is
    // kept.
    if (mCurrentSprite) {
        Body* body = mCurrentSprite->body();
        if (observable == body->sprite() || observable == body->paintedNormalMap())
            return;
    }
    // Otherwise one of the project's light settings: the project is going.
    mProject = nullptr;
}

void NormalMapEditorScene::startObserving(SpriteItem* item)
{
    if (!item)
        return;
    item->body()->sprite()->registerObserver(this);
    item->body()->paintedNormalMap()->registerObserver(this);
}

void NormalMapEditorScene::stopObserving(SpriteItem* item)
{
    if (!item)
        return;
    item->body()->sprite()->unregister(this);
    item->body()->paintedNormalMap()->unregister(this);
}

FloatImage NormalMapEditorScene::selectionOf(Body* body) const
{
    return mPixelSelectionModel ? mPixelSelectionModel->selection(body) : FloatImage();
}

QList<SpriteItem*> NormalMapEditorScene::spriteItems() const
{
    QList<SpriteItem*> items;
    for (Body* body : mOrder)
        items.append(mSprites.value(body));
    return items;
}

// Items of bodies that stay selected are reused, which keeps their state; new bodies get an item
// and the rest are deleted at the end. Every item is then placed by the layout, including reused
// ones that had been moved.
void NormalMapEditorScene::createSpritesForSelection(const QList<Body*>& bodies, QOpenGLWidget* glWidget)
{
    // The light gets this starting place once, with the first non-empty selection. Later
    // selections leave it where the user put it.
    if (!bodies.isEmpty() && mLightNotPlaced) {
        mLight->setPos(100, 100);
        mLightNotPlaced = false;
    }
    QHash<Body*, SpriteItem*> old = mSprites;
    mSprites.clear();
    mOrder.clear();

    QList<QSizeF> sizes;
    for (Body* body : bodies) {
        // A body listed twice gets one item. Without this check the second pass would not find it
        // in old and would create another.
        if (mSprites.contains(body))
            continue;
        // take() removes the item from old, so what remains there after the loop is exactly what
        // has to be deleted.
        SpriteItem* item = old.take(body);
        if (!item) {
            item = new SpriteItem(body, glWidget);
            item->setZValue(0);
            item->setPixelSelection(selectionOf(body));
            connect(item, &SpriteItem::updateFailed, this, &NormalMapEditorScene::processingFailed);
            addItem(item);
            // The interaction mode may have been set before this item existed, so the item has to
            // catch up.
            adjustSpriteToInteractionMode(item);
        }
        mSprites.insert(body, item);
        mOrder.append(body);
        sizes.append(item->boundingRect().size());
    }

    // sizes and mOrder grew together in the loop, so position i belongs to body i.
    const SpriteLayout layout = SpriteLayout::arrange(sizes, mEditorSize);
    for (int i = 0; i < mOrder.size(); ++i)
        mSprites.value(mOrder.at(i))->setPos(layout.positions.at(i));
    setSceneRect(layout.sceneRect);

    // Must come before the deletion below. The former current sprite may be among the old items:
    // it is still needed for unregistering, and the tool's item has to leave it, since a graphics
    // item deletes its children.
    setCurrentSprite(mOrder.size() == 1 ? mSprites.value(mOrder.first()) : nullptr);
    qDeleteAll(old);
}

void NormalMapEditorScene::setCurrentSprite(SpriteItem* item)
{
    if (item == mCurrentSprite)
        return;
    if (mCurrentSprite) {
        stopObserving(mCurrentSprite);
        // A preview that was not committed does not outlive the change of sprite.
        mCurrentSprite->resetTempNormalMap();
    }
    mCurrentSprite = item;
    startObserving(mCurrentSprite);
    if (!mActiveTool)
        return;
    // The tool is told even when no sprite is current; it then gets empty images and drops the old
    // ones.
    sendCurrentImagesToTool();
    if (!mToolGraphicsItem)
        return;
    if (mCurrentSprite) {
        mToolGraphicsItem->setParentItem(mCurrentSprite);
        // The tool's item keeps its position relative to the sprite and may now lie outside a
        // smaller one. A 20 x 20 item at x = 300 misses a sprite that ends at 256, so it goes back
        // to the origin.
        const QRectF placed = mToolGraphicsItem->boundingRect().translated(mToolGraphicsItem->pos());
        if (!placed.intersects(mCurrentSprite->boundingRect()))
            mToolGraphicsItem->setPos(0, 0);
    } else {
        // The item stays in the scene without a parent, so deleting the sprite does not delete it.
        mToolGraphicsItem->setParentItem(nullptr);
    }
}

void NormalMapEditorScene::sendCurrentImagesToTool()
{
    if (mCurrentSprite) {
        Body* body = mCurrentSprite->body();
        mActiveTool->updateTexture(body->sprite()->image());
        mActiveTool->updateNormalMap(body->paintedNormalMap()->image());
        mActiveTool->updateSelection(selectionOf(body));
    } else {
        mActiveTool->updateTexture(QImage());
        mActiveTool->updateNormalMap(AngleImage());
        mActiveTool->updateSelection(FloatImage());
    }
}

// The mean of the sprites' centres, not the centre of their common rectangle. Two 100 x 100
// sprites at (0, 0) and (200, 0) have centres (50, 50) and (250, 50), which gives (150, 50).
// Without sprites it is (0, 0).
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

// Relative to the sprites' centre, and not in scene coordinates.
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
        // Reset together with the clock. A tick time left over from an earlier run would make the
        // first span negative and swing the light backwards.
        mLightClockTicked = 0;
        mLightTimer.start();
    } else {
        mLightTimer.stop();
    }
}

void NormalMapEditorScene::animateLight()
{
    // The time since the last tick, so the speed does not depend on the timer's
    // jitter. Whole milliseconds per tick would drop about half a millisecond
    // a tick, a twentieth of the speed at 10 ms ticks.
    const qint64 now = mLightClock.nsecsElapsed();
    const qint64 nanoseconds = now - mLightClockTicked;
    mLightClockTicked = now;
    rotateLight(double(nanoseconds) / 1e6);
}

void NormalMapEditorScene::rotateLight(double milliseconds)
{
    if (mSprites.isEmpty())
        return;
    const QPointF centre = spritesCenter();
    const QPointF v = mLight->nextPos() - centre;
    // One turn takes 4000 ms, so a 10 ms tick turns the light by 0.9 degrees.
    const double angle = qDegreesToRadians(milliseconds * 360.0 / 4000.0);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The offset from the centre is rotated, which keeps the distance. After 1000 ms an offset of
    // (100, 0) becomes (0, 100), which is clockwise on screen, as y points down.
    mLight->setNextPos(centre + QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c));
}

void NormalMapEditorScene::setLightPosition()
{
    mLight->setNextPos(mLastMousePos);
}

// Only the topmost item counts, so a light covered by something else at this point is not
// reported.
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
    // The light is shown in the two lit modes only. A value outside the known modes leaves its
    // visibility alone.
    if (mode >= GLSpriteShader::Texture && mode <= GLSpriteShader::NormalMap)
        mLight->setVisible(mode == GLSpriteShader::LitSurface || mode == GLSpriteShader::LitTexture);
    update();
}

// Only stored: the next createSpritesForSelection() uses it for the layout, and present sprites do
// not move.
void NormalMapEditorScene::setEditorSize(const QSize& size)
{
    mEditorSize = size;
}

void NormalMapEditorScene::enter()
{
    mToolCursor->setOutOfScene(false);
    // leave() put the arrow on the views, so the tool's cursor has to be applied again.
    setScalableCursor(mToolCursor->scalableCursor());
}

void NormalMapEditorScene::leave()
{
    mToolCursor->setOutOfScene(true);
    setCursorOnViews(QCursor(Qt::ArrowCursor));
}

void NormalMapEditorScene::addTool(PaintTool* tool)
{
    connect(tool, &PaintTool::interactionModeChanged, this, &NormalMapEditorScene::setInteractionMode);
    connect(tool, &PaintTool::temporaryNormalMapChanged, this,
            &NormalMapEditorScene::setTempNormalMapForCurrentSprite);
    connect(tool, &PaintTool::commitNormalMap, this, &NormalMapEditorScene::commitNormalMapForCurrentSprite);
    connect(tool, &PaintTool::cursorChanged, this, &NormalMapEditorScene::setScalableCursor);
    connect(tool, &PaintTool::selectionChanged, this, &NormalMapEditorScene::setSelectionForCurrentSprite);
    // Remembered so that tabletEvent() can switch to it when the pen is turned over.
    if (qobject_cast<PaintToolEraser*>(tool))
        mEraserTool = tool;
}

void NormalMapEditorScene::addFilter(Filter* filter)
{
    // Whatever the filter says of its map's changes is passed on.
    connect(filter, &Filter::temporaryNormalMapChanged, this,
            [this](Body* body, const auto&... rest) { setTemporaryNormalMap(body, rest...); });
    connect(filter, &Filter::commitNormalMaps, this, &NormalMapEditorScene::commitNormalMaps);
    connect(filter, &Filter::resetTemporaryNormalMaps, this, &NormalMapEditorScene::resetTemporaryNormalMaps);
}

void NormalMapEditorScene::setActiveTool(PaintTool* tool)
{
    if (tool == mActiveTool)
        return;
    if (mActiveTool) {
        // The old tool is wound down before the new one is activated. A cursor or mode that the
        // new tool signals from activate() is therefore not overwritten by these resets.
        mActiveTool->deactivate();
        setScalableCursor(ScalableToolCursor());
        setInteractionMode(PaintTool::Paint);
        if (mCurrentSprite)
            mCurrentSprite->resetTempNormalMap();
    }
    QGraphicsItem* item = nullptr;
    if (tool) {
        if (mCurrentSprite) {
            Body* body = mCurrentSprite->body();
            tool->activate(body->sprite()->image(), body->paintedNormalMap()->image(), selectionOf(body));
        } else {
            tool->activate(QImage(), AngleImage(), FloatImage());
        }
        item = tool->toolGraphicsItem();
    }
    // The old tool's item goes before the new tool takes over.
    mActiveTool = tool;
    setToolGraphicsItem(item);
    // Each switch forgets the tool to return to, so a tool picked by hand is not replaced when the
    // pen tip comes back.
    mToolBeforeEraser = nullptr;
}

void NormalMapEditorScene::setInteractionMode(PaintTool::InteractionMode mode)
{
    mInteractionMode = mode;
    adjustSpritesToInteractionMode();
}

void NormalMapEditorScene::adjustSpriteToInteractionMode(SpriteItem* item)
{
    // In Move mode the items take the mouse press themselves. Without the flags an item's default
    // handling leaves the press unaccepted, and mousePressEvent() can hand it to the tool. Other
    // modes keep the flags as they are.
    if (mInteractionMode == PaintTool::Move) {
        item->setFlag(QGraphicsItem::ItemIsMovable, true);
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    } else if (mInteractionMode == PaintTool::Paint) {
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
}

void NormalMapEditorScene::adjustSpritesToInteractionMode()
{
    for (SpriteItem* item : std::as_const(mSprites))
        adjustSpriteToInteractionMode(item);
}

void NormalMapEditorScene::setScalableCursor(const ScalableToolCursor& cursor)
{
    mToolCursor->setScalableCursor(cursor);
    if (cursor.isCustomCursor()) {
        // A practically invisible system cursor: the painted one is seen instead.
        QPixmap pixmap(1, 1);
        pixmap.fill(QColor(1, 1, 1, 1));
        setCursorOnViews(QCursor(pixmap, 0, 0));
    } else {
        setCursorOnViews(cursor.standardCursor());
    }
}

void NormalMapEditorScene::setCursorOnViews(const QCursor& cursor)
{
    for (QGraphicsView* view : views())
        view->setCursor(cursor);
}

void NormalMapEditorScene::setToolGraphicsItem(QGraphicsItem* item)
{
    if (item == mToolGraphicsItem)
        return;
    if (mToolGraphicsItem) {
        // Once detached from the sprite the item is still in the scene as a top-level item.
        // removeItem() then takes it out and leaves its ownership outside the scene.
        mToolGraphicsItem->setParentItem(nullptr);
        if (mToolGraphicsItem->scene() == this)
            removeItem(mToolGraphicsItem);
        mToolGraphicsItem = nullptr;
    }
    if (item) {
        mToolGraphicsItem = item;
        // Parenting also brings the item into the sprite's scene. Without a current sprite it
        // waits outside until setCurrentSprite() parents it.
        if (mCurrentSprite)
            item->setParentItem(mCurrentSprite);
    }
}

void NormalMapEditorScene::setTempNormalMapForCurrentSprite(const AngleImage& map, const QRect& rect)
{
    if (mCurrentSprite)
        mCurrentSprite->setTempNormalMap(map, rect);
}

void NormalMapEditorScene::commitNormalMapForCurrentSprite(const QString& undoText)
{
    if (mCurrentSprite)
        mCurrentSprite->commitNormalMap(undoText);
}

void NormalMapEditorScene::setSelectionForCurrentSprite(const FloatImage& mask, const QString& undoText,
                                                        bool mergeable)
{
    // The mask goes to the model and not to the item. The model's selectionChanged signal leads to
    // pixelSelectionChanged(), which updates both item and tool.
    if (mCurrentSprite && mPixelSelectionModel)
        mPixelSelectionModel->setSelection(mCurrentSprite->body(), mask, undoText, mergeable);
}

void NormalMapEditorScene::setTemporaryNormalMap(Body* body, const AngleImage& map, const QRect& rect,
                                                 const TileChanges& changes)
{
    if (SpriteItem* item = mSprites.value(body))
        item->setTempNormalMap(map, rect, changes);
}

void NormalMapEditorScene::commitNormalMaps(const QString& undoText)
{
    // Without a project there is no undo stack to open a macro on, so each sprite commits
    // separately.
    if (!mProject) {
        for (Body* body : std::as_const(mOrder))
            mSprites.value(body)->commitNormalMap(undoText);
        return;
    }
    // Kept in a variable so that it lives through the loop, with the commits of all sprites under
    // one undo text.
    GUndoStack::MacroBlock block = mProject->undoStack()->createMacroBlock(undoText, true);
    for (Body* body : std::as_const(mOrder))
        mSprites.value(body)->commitNormalMap(undoText);
}

void NormalMapEditorScene::resetTemporaryNormalMaps()
{
    for (SpriteItem* item : std::as_const(mSprites))
        item->resetTempNormalMap();
}

void NormalMapEditorScene::pixelSelectionChanged(Body* body, const FloatImage& mask)
{
    // Bodies that are not shown have no item and are skipped; their item reads the mask from the
    // model when it is created.
    if (SpriteItem* item = mSprites.value(body))
        item->setPixelSelection(mask);
    if (mActiveTool)
        mActiveTool->updateSelection(mask);
}

void NormalMapEditorScene::tabletEvent(QTabletEvent* event)
{
    // Kept for the mouse handlers, which pass it to the tool, as mouse events bring no pressure
    // here.
    mPressure = float(event->pressure());
    if (event->pointerType() == QPointingDevice::PointerType::Eraser) {
        // Switches once, however many eraser events follow. If the eraser was already picked by
        // hand nothing is remembered, and the pen tip keeps it.
        if (mActiveTool && mActiveTool != mEraserTool && !mToolBeforeEraser && mEraserTool) {
            PaintTool* before = mActiveTool;
            setActiveTool(mEraserTool);
            // Set after the switch, because setActiveTool() clears it.
            mToolBeforeEraser = before;
        }
    } else if (mToolBeforeEraser) {
        setActiveTool(mToolBeforeEraser);
    }
}

bool NormalMapEditorScene::toolTakesMouse() const
{
    return mInteractionMode == PaintTool::Paint && mActiveTool && mCurrentSprite;
}

// Requires a current sprite, which callers ensure through toolTakesMouse(). Sprite items are
// top-level, so pos() is in scene coordinates: with the sprite at (40, 10), the scene point (50,
// 30) becomes (10, 20).
QPointF NormalMapEditorScene::spritePos(const QPointF& scenePos) const
{
    return scenePos - mCurrentSprite->pos();
}

void NormalMapEditorScene::keyPressEvent(QKeyEvent* event)
{
    GLGraphicsScene::keyPressEvent(event);
    if (mActiveTool)
        mActiveTool->keyPress(event->key(), event->modifiers());
}

void NormalMapEditorScene::keyReleaseEvent(QKeyEvent* event)
{
    if (mActiveTool)
        mActiveTool->keyRelease(event->key(), event->modifiers());
}

void NormalMapEditorScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Ignored up front, so that isAccepted() tells afterwards whether an item took the press.
    event->ignore();
    GLGraphicsScene::mousePressEvent(event);
    // A second button pressed during a stroke does not start another one.
    if (event->isAccepted() || !toolTakesMouse() || mMousePressed)
        return;
    mMousePressed = true;
    mActiveTool->mousePress(spritePos(event->scenePos()), mPressure, event->buttons(), event->modifiers());
}

void NormalMapEditorScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    mLastMousePos = event->scenePos();
    mToolCursor->setNextPos(event->scenePos());
    // While a button is held the cursor keeps its visibility, so dragging across the light does
    // not hide it.
    if (event->buttons() == Qt::NoButton)
        mToolCursor->setVisible(!lightUnderMouse(event));
    event->ignore();
    GLGraphicsScene::mouseMoveEvent(event);
    if (event->isAccepted() || !toolTakesMouse())
        return;
    // If the press went elsewhere, to the light for example, the tool sees a move without buttons
    // and does not take it for a stroke.
    mActiveTool->mouseMove(spritePos(event->scenePos()), mPressure,
                           mMousePressed ? event->buttons() : Qt::MouseButtons(Qt::NoButton), event->modifiers());
}

void NormalMapEditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->ignore();
    GLGraphicsScene::mouseReleaseEvent(event);
    // The tool gets a release only after a press that it was given.
    if (!event->isAccepted() && toolTakesMouse() && mMousePressed)
        mActiveTool->mouseRelease(spritePos(event->scenePos()), mPressure, event->buttons(), event->modifiers());
    // Back to full pressure, so that a mouse used after the pen does not inherit the pen's last
    // value.
    mPressure = 1.0f;
    mMousePressed = false;
}

void NormalMapEditorScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Acceptance is not checked here, so the tool gets the double click even if an item took it
    // too.
    GLGraphicsScene::mouseDoubleClickEvent(event);
    if (toolTakesMouse())
        mActiveTool->mouseDoubleClick(spritePos(event->scenePos()), mPressure, event->buttons(),
                                      event->modifiers());
}
