/*
 * Wires a graphics view, its scene and the per-body pixel masks into one editing pane. A change of
 * the selected bodies arrives as a signal and ends as new sprite items in the scene, while
 * registered tools and filters work on the same selection. The pixel selection model is shared
 * state: the scene holds a pointer to it, filters get their masks from it, and the select, clear
 * and invert commands write to it. A wish for another display mode leaves as a signal, and the
 * mode kept here changes only through setDisplayModeOnScene.
 */
#include "window/normalmapeditor.h"

#include "window/toolssidebar.h"

#include "editor/normalmapeditorscene.h"
#include "editor/normalmapeditorview.h"
#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "tools/filters/filter.h"
#include "tools/painttool.h"
#include "widgets/dragdrophelper.h"

#include <QAction>
#include <QMenu>
#include <QOpenGLWidget>
#include <QShortcut>
#include <QVBoxLayout>

NormalMapEditor::NormalMapEditor(QWidget* parent, ItemSelectionModel* itemSelectionModel, ZoomWidget* zoomWidget)
    : QWidget(parent)
    , mItemSelectionModel(itemSelectionModel)
    , mDragDropHelper(new DragDropHelper(this, DragDropHelper::AnyExistingPath))
{
    setObjectName(QStringLiteral("editorPane"));
    connect(mItemSelectionModel, &ItemSelectionModel::bodySelectionChanged, this,
            &NormalMapEditor::bodySelectionChanged);

    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    policy.setHorizontalStretch(100);
    setSizePolicy(policy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mView = new NormalMapEditorView(this);
    mView->setFrameShape(QFrame::NoFrame);
    layout->addWidget(mView, 1000);

    // The scene has no parent and QGraphicsView::setScene takes no ownership, so the destructor
    // has to delete it. It keeps a pointer to mPixelSelectionModel, which is still alive then
    // because members are destroyed after the destructor body.
    mScene = new NormalMapEditorScene(&mPixelSelectionModel);
    mView->setScene(mScene);

    auto* lightShortcut = new QShortcut(QKeySequence(QStringLiteral("P")), this);
    // With the window context the key works while the focus is anywhere in the same window, not
    // just in this pane.
    lightShortcut->setContext(Qt::WindowShortcut);
    connect(lightShortcut, &QShortcut::activated, mScene, &NormalMapEditorScene::setLightPosition);

    // The view and its viewport must both decline drops, otherwise they would take the drag events
    // before these reach this widget and its drag handlers.
    mView->setAcceptDrops(false);
    mView->viewport()->setAcceptDrops(false);
    setAcceptDrops(true);
    connect(mDragDropHelper, &DragDropHelper::filesDropped, this,
            [this](const QStringList& files) { emit filesDropped(files); });

    if (zoomWidget)
        mView->connectToZoomWidget(zoomWidget);
}

NormalMapEditor::~NormalMapEditor()
{
    // The scene frees its textures in the view's context: it goes while it
    // is still shown in the view, and the view forgets it afterwards.
    delete mScene;
    mScene = nullptr;
    mView->setScene(nullptr);
}

// mProject serves only for the comparison below. Setting the same project again keeps the sprite
// items but still passes it on to the pixel selections and the scene.
void NormalMapEditor::setProject(Project* project)
{
    // The sprite items observe the old project's bodies: they go before it does.
    if (project != mProject)
        mScene->createSpritesForSelection({}, mView->glWidget());
    mProject = project;
    mPixelSelectionModel.setProject(project);
    mScene->setProject(project);
}

// Takes the tools and filters the sidebar has at this moment; later ones need addTool or
// addFilter. Call it once per sidebar, since a second call would connect the signals again and run
// each activation twice.
void NormalMapEditor::setToolsSidebar(ToolsSidebar* sidebar)
{
    connect(sidebar, &ToolsSidebar::paintToolActivated, this, &NormalMapEditor::activatePaintTool);
    connect(sidebar, &ToolsSidebar::filterActivated, this, &NormalMapEditor::activateFilter);
    for (PaintTool* tool : sidebar->paintTools())
        addTool(tool);
    for (Filter* filter : sidebar->filters())
        addFilter(filter);
}

void NormalMapEditor::addTool(PaintTool* tool)
{
    mScene->addTool(tool);
    connect(tool, &PaintTool::interactionModeChanged, mView, &NormalMapEditorView::setPaintToolInteractionMode);
}

void NormalMapEditor::addFilter(Filter* filter)
{
    mScene->addFilter(filter);
    connect(filter, &Filter::filterClosed, this, &NormalMapEditor::filterClosed);
}

// The scene gets the whole new selection, not the difference, so the old one is not needed.
void NormalMapEditor::bodySelectionChanged(const QList<Body*>&, const QList<Body*>& newSelection)
{
    mScene->createSpritesForSelection(newSelection, mView->glWidget());
}

// Asks for a better mode only while the plain texture is shown; in the other modes the user's
// choice stands. For example, a tool that returns 1 in Texture mode requests LitTexture, but in
// NormalMap mode it requests nothing.
void NormalMapEditor::setPreferredDisplayMode(AngleImageTool* tool)
{
    if (!tool || mDisplayMode != SpritesSidebar::Texture)
        return;
    switch (tool->preferredDisplayMode()) {
    case 1:
        emit switchDisplayMode(SpritesSidebar::LitTexture);
        break;
    case 2:
        emit switchDisplayMode(SpritesSidebar::NormalMap);
        break;
    default:
        break;
    }
}

// A null tool skips the display mode step but still reaches the scene as the new active tool.
void NormalMapEditor::activatePaintTool(PaintTool* tool)
{
    setPreferredDisplayMode(tool);
    mScene->setActiveTool(tool);
}

void NormalMapEditor::activateFilter(Filter* filter)
{
    setPreferredDisplayMode(filter);
    if (!filter)
        return;
    const QList<Body*> bodies = mItemSelectionModel->selectedProperties<Body>();
    // Masks and bodies are parallel lists: the mask at index i belongs to the body at index i, so
    // every body adds an entry.
    QList<FloatImage> masks;
    for (Body* body : bodies)
        masks.append(mPixelSelectionModel.selection(body));
    filter->activate(bodies, masks);
    // The matching false is sent by filterClosed once the filter reports that it was closed.
    emit filterActive(true);
}

void NormalMapEditor::filterClosed()
{
    emit filterActive(false);
}

void NormalMapEditor::addSelectActions(QMenu* menu)
{
    QAction* deselect = menu->addAction(QStringLiteral("Deselect "));
    deselect->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(deselect, &QAction::triggered, this, &NormalMapEditor::clearSelection);
    QAction* invert = menu->addAction(QStringLiteral("Invert selection"));
    invert->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+I")));
    connect(invert, &QAction::triggered, this, &NormalMapEditor::invertSelection);
}

// Works on the bodies selected in the sprite list, while clearing and inverting visit the bodies
// that have a pixel mask. A sample of 1.0 means fully selected, and the mask has the size of the
// sprite.
void NormalMapEditor::selectAll()
{
    for (Body* body : mItemSelectionModel->selectedProperties<Body>())
        mPixelSelectionModel.setSelection(body, FloatImage(body->sprite()->size(), 1.0f),
                                          QStringLiteral("select all pixels"), false);
}

void NormalMapEditor::clearSelection()
{
    for (Body* body : mPixelSelectionModel.bodiesWithSelection())
        mPixelSelectionModel.setSelection(body, FloatImage(), QStringLiteral("clear pixel selection"), false);
}

// Bodies without a mask are not visited, so inverting does not turn "nothing selected" into
// "everything selected". Partly selected pixels keep their softness: 0.25 becomes 0.75.
void NormalMapEditor::invertSelection()
{
    for (Body* body : mPixelSelectionModel.bodiesWithSelection()) {
        FloatImage mask = mPixelSelectionModel.selection(body);
        // A full mask would invert to all zeros. It becomes an empty image instead, the same value
        // clearSelection stores.
        if (mask.hasUniformValue(1.0f)) {
            mask = FloatImage();
        } else {
            float* samples = mask.data();
            // Widening the width first makes the product a qsizetype, so a large mask does not
            // overflow int.
            const qsizetype count = qsizetype(mask.width()) * mask.height();
            for (qsizetype i = 0; i < count; ++i)
                samples[i] = 1.0f - samples[i];
        }
        mPixelSelectionModel.setSelection(body, mask, QStringLiteral("invert pixel selection"), false);
    }
}

QPointF NormalMapEditor::lightPosition() const
{
    return mScene->lightPosition();
}

void NormalMapEditor::toggleLightAnimation(bool on)
{
    mScene->toggleLightAnimation(on);
}

void NormalMapEditor::setDisplayModeOnScene(SpritesSidebar::DisplayMode mode)
{
    const int value = int(mode);
    // The shader's modes are numbered one higher than the sidebar's: 0 to 3 become 1 to 4. Other
    // values leave the scene as it is, yet are remembered below.
    if (value >= 0 && value <= 3)
        mScene->setDisplayMode(GLSpriteShader::DisplayMode(value + 1));
    mDisplayMode = mode;
}

void NormalMapEditor::setNormalMapTextureOverlay(int value)
{
    mScene->setNormalMapTextureOverlay(value);
}

void NormalMapEditor::syncGlobalSettings()
{
    mScene->updateBackgroundColors();
}

void NormalMapEditor::dragEnterEvent(QDragEnterEvent* event)
{
    mDragDropHelper->handleDragEnter(event);
}

void NormalMapEditor::dragMoveEvent(QDragMoveEvent* event)
{
    mDragDropHelper->handleDragMove(event);
}

void NormalMapEditor::dropEvent(QDropEvent* event)
{
    mDragDropHelper->handleDropEvent(event);
}
