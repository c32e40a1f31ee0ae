/*
 * Builds the tool column and switches between paint tools and filters. A click on a button
 * triggers a tool's action, whose group calls paintToolTriggered or filterTriggered; these find
 * the tool as the action's parent, show its settings and emit an activation signal.
 * mLastPaintToolAction remembers the paint tool while a filter runs, and mActiveFilter keeps the
 * other tools disabled until filterClosed clears it. The form has to be set up before tools are
 * added, since their buttons and the settings stack live in it.
 */
#include "window/toolssidebar.h"

#include "window/widgetstyles.h"

#include "project/itemselectionmodel.h"
#include "tools/clipboard/painttoolcopy.h"
#include "tools/clipboard/painttoolpaste.h"
#include "tools/filters/bevelfilter.h"
#include "tools/filters/embossfilter.h"
#include "tools/filters/importnormalmap.h"
#include "tools/painttoolanglebrush.h"
#include "tools/painttoolblurbrush.h"
#include "tools/painttooleraser.h"
#include "tools/painttoolheightbrush.h"
#include "tools/painttoolicons.h"
#include "tools/painttoolmove.h"
#include "tools/selection/painttoolselectbycolor.h"
#include "tools/selection/painttoolselectwithcircle.h"
#include "tools/selection/painttoolselectwithpolygon.h"
#include "tools/selection/painttoolselectwithrect.h"
#include "tools/structure/painttoolstructure.h"
#include "widgets/gaction.h"
#include "widgets/gwidgetstyles.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The sidebar's form: its widgets and layouts under their object names.
class Ui_ToolsSidebar
{
public:
    QVBoxLayout* verticalLayout_2;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QVBoxLayout* verticalLayout;
    QLabel* mEffectsLabel;
    QHBoxLayout* mEffectButtonLayout;
    QToolButton* mFilterBevel;
    QToolButton* mFilterEmboss;
    QToolButton* mCopy;
    QToolButton* mPaste;
    QLabel* mToolsLabel;
    QVBoxLayout* mToolButtonLayout;
    QHBoxLayout* mBrushToolLayout;
    QToolButton* mHeightBrush;
    QToolButton* mAngleBrush;
    QToolButton* mStructureTool;
    QToolButton* mBlurBrush;
    QToolButton* mEraser;
    QFrame* mSeparatorLine;
    QHBoxLayout* mSelectToolLayout;
    QToolButton* mColorSelect;
    QToolButton* mPolygonSelect;
    QToolButton* mRectSelect;
    QToolButton* mCircleSelect;
    QToolButton* mMoveTool;
    QVBoxLayout* mSettingsLayout;
    QLabel* mSettingsLabel;
    QWidget* mSettingsStackWidget;
    QVBoxLayout* mSettingsStack;
    QWidget* mBottomSpacerWidget;

    void setupUi(QWidget* form)
    {
        // A name given beforehand wins: the constructor sets "Tools" first, so the sidebar keeps
        // that one.
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("ToolsSidebar"));
        form->resize(320, 600);

        verticalLayout_2 = new QVBoxLayout(form);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        verticalLayout_2->setSpacing(0);

        scrollArea = new QScrollArea(form);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        scrollArea->setFrameShape(QFrame::NoFrame);
        // With no horizontal bar and a resizable widget, the contents follow the viewport's width,
        // so a vertical bar takes its width from the button rows. ScrollBarRoom makes up for that.
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setWidgetResizable(true);
        // Created without a parent; the scroll area takes ownership in setWidget below.
        scrollAreaWidgetContents = new QWidget();
        scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        verticalLayout = new QVBoxLayout(scrollAreaWidgetContents);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        verticalLayout->setSpacing(0);

        QWidget* parent = scrollAreaWidgetContents;
        mEffectsLabel = caption(parent, "mEffectsLabel");
        verticalLayout->addWidget(mEffectsLabel);

        mEffectButtonLayout = row("mEffectButtonLayout");
        mEffectButtonLayout->setContentsMargins(12, 0, 12, 0);
        mFilterBevel = button(parent, "mFilterBevel", mEffectButtonLayout);
        mFilterEmboss = button(parent, "mFilterEmboss", mEffectButtonLayout);
        // The expanding spacer takes the spare width and so pushes Copy and Paste to the right
        // edge. In the tool rows it comes last and keeps the buttons on the left.
        mEffectButtonLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        mCopy = button(parent, "mCopy", mEffectButtonLayout);
        mPaste = button(parent, "mPaste", mEffectButtonLayout);
        // The rows sit between the captions with a little air, as the tool
        // rows below do through their own spacing.
        verticalLayout->addSpacing(6);
        verticalLayout->addLayout(mEffectButtonLayout);
        verticalLayout->addSpacing(6);

        mToolsLabel = caption(parent, "mToolsLabel");
        verticalLayout->addWidget(mToolsLabel);

        mToolButtonLayout = new QVBoxLayout();
        mToolButtonLayout->setObjectName(QStringLiteral("mToolButtonLayout"));
        mToolButtonLayout->setSpacing(6);
        mToolButtonLayout->setContentsMargins(12, 0, 12, 0);

        mBrushToolLayout = row("mBrushToolLayout");
        mHeightBrush = button(parent, "mHeightBrush", mBrushToolLayout);
        mAngleBrush = button(parent, "mAngleBrush", mBrushToolLayout);
        mStructureTool = button(parent, "mStructureTool", mBrushToolLayout);
        mBlurBrush = button(parent, "mBlurBrush", mBrushToolLayout);
        mEraser = button(parent, "mEraser", mBrushToolLayout);
        mBrushToolLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        mToolButtonLayout->addLayout(mBrushToolLayout);

        mSeparatorLine = new QFrame(parent);
        mSeparatorLine->setObjectName(QStringLiteral("mSeparatorLine"));
        mSeparatorLine->setMinimumHeight(6);
        mSeparatorLine->setFrameShape(QFrame::HLine);
        mSeparatorLine->setFrameShadow(QFrame::Plain);
        // A plain HLine frame is drawn in the WindowText colour, so the palette decides how the
        // line looks.
        QPalette linePalette = mSeparatorLine->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            linePalette.setColor(group, QPalette::WindowText, QColor(128, 128, 128));
        linePalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
        mSeparatorLine->setPalette(linePalette);
        mToolButtonLayout->addWidget(mSeparatorLine);

        mSelectToolLayout = row("mSelectToolLayout");
        mColorSelect = button(parent, "mColorSelect", mSelectToolLayout);
        mPolygonSelect = button(parent, "mPolygonSelect", mSelectToolLayout);
        mRectSelect = button(parent, "mRectSelect", mSelectToolLayout);
        mCircleSelect = button(parent, "mCircleSelect", mSelectToolLayout);
        mMoveTool = button(parent, "mMoveTool", mSelectToolLayout);
        mSelectToolLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        mToolButtonLayout->addLayout(mSelectToolLayout);
        verticalLayout->addSpacing(6);
        verticalLayout->addLayout(mToolButtonLayout);
        verticalLayout->addSpacing(6);

        mSettingsLayout = new QVBoxLayout();
        mSettingsLayout->setObjectName(QStringLiteral("mSettingsLayout"));
        mSettingsLayout->setContentsMargins(0, 0, 0, 0);
        mSettingsLayout->setSpacing(0);
        mSettingsLabel = caption(parent, "mSettingsLabel");
        mSettingsLayout->addWidget(mSettingsLabel);
        mSettingsStackWidget = new QWidget(parent);
        mSettingsStackWidget->setObjectName(QStringLiteral("mSettingsStackWidget"));
        // This is an ordinary vertical layout, not a QStackedWidget: it would show all its visible
        // pages below one another. showSettingsWidget therefore hides the other pages itself.
        mSettingsStack = new QVBoxLayout(mSettingsStackWidget);
        mSettingsStack->setObjectName(QStringLiteral("mSettingsStack"));
        mSettingsStack->setContentsMargins(0, 0, 0, 0);
        mSettingsLayout->addWidget(mSettingsStackWidget);
        verticalLayout->addLayout(mSettingsLayout);

        mBottomSpacerWidget = new QWidget(parent);
        mBottomSpacerWidget->setObjectName(QStringLiteral("mBottomSpacerWidget"));
        QSizePolicy spacerPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The other items have no stretch, so this empty widget takes the free height and keeps
        // the rows at the top. setSettingsAreaVisible hides it while a settings page needs the
        // space.
        spacerPolicy.setVerticalStretch(100);
        mBottomSpacerWidget->setSizePolicy(spacerPolicy);
        verticalLayout->addWidget(mBottomSpacerWidget);

        // The contents get their layout before this call, because QScrollArea does not show a
        // widget properly whose layout is added afterwards.
        scrollArea->setWidget(scrollAreaWidgetContents);
        verticalLayout_2->addWidget(scrollArea);

        // Comes last because it dereferences the labels and buttons created above.
        retranslateUi(form);
    }

    // These are starting texts. setDefaultAction later replaces a button's text with that of its
    // action, and showSettingsWidget replaces the settings caption with the tool's own label.
    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(text("Form"));
        mEffectsLabel->setText(text("Effects & Copying"));
        mFilterBevel->setText(text("Bevel"));
        mFilterEmboss->setText(text("Emboss"));
        mCopy->setText(text("Copy"));
        mPaste->setText(text("Paste"));
        mToolsLabel->setText(text("Brushes & Tools"));
        mHeightBrush->setText(text("Height"));
        mAngleBrush->setText(text("Angle"));
        mStructureTool->setText(text("Structure"));
        mBlurBrush->setText(text("Blur"));
        mEraser->setText(text("Erase"));
        mColorSelect->setText(text("Color"));
        mPolygonSelect->setText(text("Polygon"));
        mRectSelect->setText(text("Rectangle"));
        mCircleSelect->setText(text("Circle"));
        mMoveTool->setText(text("Move"));
        mSettingsLabel->setText(text("TOOL SETTINGS"));
    }

private:
    // Looks the text up in the "ToolsSidebar" context; translate returns the source text itself
    // when there is no translation.
    static QString text(const char* source) { return QCoreApplication::translate("ToolsSidebar", source); }

    static QLabel* caption(QWidget* parent, const char* name)
    {
        auto* label = new QLabel(parent);
        label->setObjectName(QLatin1String(name));
        return label;
    }

    // The row has no parent yet. The caller must pass it to addLayout, which makes the outer
    // layout its owner.
    static QHBoxLayout* row(const char* name)
    {
        auto* layout = new QHBoxLayout();
        layout->setObjectName(QLatin1String(name));
        layout->setSpacing(0);
        return layout;
    }

    static QToolButton* button(QWidget* parent, const char* name, QBoxLayout* layout)
    {
        auto* button = new QToolButton(parent);
        button->setObjectName(QLatin1String(name));
        // Five buttons at this minimum take 5 × 58 = 290 pixels, and 314 with the 12-pixel margins
        // on both sides, which still fits the sidebar's minimum width of 320. A sixth would not.
        button->setMinimumSize(58, 58);
        // A click then leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(32, 32));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        layout->addWidget(button);
        return button;
    }
};

namespace {

// Handed to GWidgetStyles::set as a function pointer, so it has to stay free of parameters.
QString sidebarStyle()
{
    return WidgetStyles::ToolButton() + WidgetStyles::HelpLabel();
}

// Decides by base class, so a new tool derived from PaintToolSelect moves to the Select menu
// without a change here.
bool isSelectionTool(PaintTool* tool)
{
    return dynamic_cast<PaintToolSelect*>(tool) != nullptr;
}

// Makes room for the vertical scroll bar when a tall settings page brings it,
// so the tool buttons keep their full labels instead of being squeezed: the
// sidebar asks its splitter for the extra width and gives it back after.
class ScrollBarRoom : public QObject
{
public:
    // The base width is read once, here, so the sidebar's own minimum must be set before this
    // object is made. As a child of the scroll area it is deleted along with it.
    ScrollBarRoom(QWidget* sidebar, QScrollArea* area)
        : QObject(area), mSidebar(sidebar), mArea(area), mBaseWidth(sidebar->minimumWidth())
    {
        area->verticalScrollBar()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // Adds up what lies beside the scroll area, the contents' preferred width and the bar.
            // For example, with nothing beside it, contents of 334 and a bar of 14 need 348, so
            // the minimum rises from 320 to 348; contents of 300 need 314, and the minimum stays
            // at 320.
            const int around = mSidebar->width() - mArea->width() + 2 * mArea->frameWidth();
            const int needed =
                around + mArea->widget()->sizeHint().width() + mArea->verticalScrollBar()->sizeHint().width();
            mSidebar->setMinimumWidth(std::max(mBaseWidth, needed));
        } else if (event->type() == QEvent::Hide) {
            mSidebar->setMinimumWidth(mBaseWidth);
        }
        // The events are only observed: the base class returns false, so the scroll bar still
        // receives them.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* mSidebar;
    QScrollArea* mArea;
    int mBaseWidth;
};

} // namespace

ToolsSidebar::ToolsSidebar(QWidget* parent, ItemSelectionModel* selectionModel)
    : QWidget(parent), mForm(new Ui_ToolsSidebar)
{
    setSizePolicy(QSizePolicy::Minimum, sizePolicy().verticalPolicy());
    setMinimumWidth(320);
    setObjectName(QStringLiteral("Tools"));
    mForm->setupUi(this);
    // Has to follow setMinimumWidth, whose 320 becomes the width to return to, and setupUi, which
    // creates the scroll area.
    new ScrollBarRoom(this, mForm->scrollArea);

    GWidgetStyles::set(mForm->mEffectsLabel, &WidgetStyles::Title_BottomLine, false);
    GWidgetStyles::set(mForm->mToolsLabel, &WidgetStyles::Title_TopBottomLine, false);
    GWidgetStyles::set(mForm->mSettingsLabel, &WidgetStyles::Title_TopBottomLine, false);
    GWidgetStyles::set(this, &sidebarStyle, false);

    // The tools make their icons in their constructors.
    PaintToolIcons::registerResources();

    mPaintToolGroup = new QActionGroup(this);
    mPaintToolGroup->setExclusive(true);
    connect(mPaintToolGroup, &QActionGroup::triggered, this, &ToolsSidebar::paintToolTriggered);
    // The order of these calls sets the order of the menu entries and of reading and writing
    // settings. The places of the buttons come from the form instead.
    addPaintTool(new PaintToolMove(), mForm->mMoveTool);
    addPaintTool(new PaintToolHeightBrush(), mForm->mHeightBrush);
    addPaintTool(new PaintToolAngleBrush(), mForm->mAngleBrush);
    addPaintTool(new PaintToolStructure(), mForm->mStructureTool);
    addPaintTool(new PaintToolBlurBrush(), mForm->mBlurBrush);
    addPaintTool(new PaintToolEraser(), mForm->mEraser);
    addPaintTool(new PaintToolSelectByColor(), mForm->mColorSelect);
    addPaintTool(new PaintToolSelectWithPolygon(), mForm->mPolygonSelect);
    addPaintTool(new PaintToolSelectWithRect(), mForm->mRectSelect);
    addPaintTool(new PaintToolSelectWithCircle(), mForm->mCircleSelect);
    addPaintTool(new PaintToolCopy(), mForm->mCopy);
    addPaintTool(new PaintToolPaste(), mForm->mPaste);

    mFilterGroup = new QActionGroup(this);
    mFilterGroup->setExclusive(true);
    connect(mFilterGroup, &QActionGroup::triggered, this, &ToolsSidebar::filterTriggered);
    addFilter(new FilterCreateRim(), mForm->mFilterBevel);
    addFilter(new FilterEmboss(), mForm->mFilterEmboss);
    // This filter has no button and is reached through insertFileActionsIntoMenu. window() is
    // evaluated now, so it gives the topmost ancestor at construction time, even if the sidebar is
    // moved to another window later.
    addFilter(new ImportNormalMap(window()), nullptr);

    if (selectionModel)
        connect(selectionModel, &ItemSelectionModel::bodySelectionChanged, this, &ToolsSidebar::bodySelectionChanged);

    // The body count is still 0 here, so this disables all the tools until bodySelectionChanged
    // reports a selection.
    enableAllowedTools();
    setSettingsAreaVisible(false);
    emit paintToolActivated(nullptr);
}

ToolsSidebar::~ToolsSidebar()
{
    // Whoever routes input to the active tool lets go of it before it dies.
    if (mLastPaintToolAction)
        emit paintToolActivated(nullptr);
    // Frees just the struct of pointers. The widgets it names belong to the sidebar's widget tree
    // and go with the QWidget base.
    delete mForm;
    mForm = nullptr;
    // Each tool takes its settings widget and action with it.
    qDeleteAll(mAllTools);
    // The other two lists hold the same pointers as mAllTools, so they are cleared without
    // deleting; a second qDeleteAll would free the tools twice.
    mAllTools.clear();
    mPaintTools.clear();
    mFilters.clear();
}

// Takes ownership of the tool through mAllTools. The tool must be its action's parent, as
// paintToolTriggered finds it that way, and the button must not be null, unlike in addFilter.
void ToolsSidebar::addPaintTool(PaintTool* tool, QToolButton* button)
{
    mPaintTools.append(tool);
    mAllTools.append(tool);
    mPaintToolGroup->addAction(tool->action());
    button->setDefaultAction(tool->action());
    mForm->mSettingsStack->addWidget(tool->settingsWidget());
    // Queued, so the tool finishes the handler that emitted the signal before deactivateTool runs
    // from the event loop.
    connect(tool, &PaintTool::deactivateTool, this, &ToolsSidebar::deactivateTool, Qt::QueuedConnection);
}

// Takes ownership like addPaintTool, but accepts a null button and does not put the settings
// widget into the stack.
void ToolsSidebar::addFilter(Filter* filter, QToolButton* button)
{
    mFilters.append(filter);
    mAllTools.append(filter);
    mFilterGroup->addAction(filter->action());
    if (button)
        button->setDefaultAction(filter->action());
    connect(filter, &Filter::filterClosed, this, &ToolsSidebar::filterClosed);
}

void ToolsSidebar::insertFileActionsIntoMenu(QMenu* menu)
{
    for (Filter* filter : std::as_const(mFilters)) {
        if (qobject_cast<ImportNormalMap*>(filter)) {
            menu->addAction(filter->action());
            return;
        }
    }
}

// Together with insertSelectActionsIntoMenu this covers the paint tools without overlap, as both
// ask isSelectionTool. The import filter is left out because it goes into the file menu.
void ToolsSidebar::insertDrawActionsIntoMenu(QMenu* menu)
{
    for (PaintTool* tool : std::as_const(mPaintTools)) {
        if (!isSelectionTool(tool))
            menu->addAction(tool->action());
    }
    menu->addSeparator();
    for (Filter* filter : std::as_const(mFilters)) {
        if (!qobject_cast<ImportNormalMap*>(filter))
            menu->addAction(filter->action());
    }
}

void ToolsSidebar::insertSelectActionsIntoMenu(QMenu* menu)
{
    for (PaintTool* tool : std::as_const(mPaintTools)) {
        if (isSelectionTool(tool))
            menu->addAction(tool->action());
    }
}

// Goes through mAllTools, so filters store their settings along with the paint tools.
void ToolsSidebar::writeSettings(GSettings& settings)
{
    for (AngleImageTool* tool : std::as_const(mAllTools))
        tool->writeSettings(settings);
}

void ToolsSidebar::readSettings(GSettings& settings)
{
    for (AngleImageTool* tool : std::as_const(mAllTools))
        tool->readSettings(settings);
}

void ToolsSidebar::enableAllowedTools()
{
    for (AngleImageTool* tool : std::as_const(mAllTools)) {
        bool enabled;
        // A running filter leaves just its own action enabled, whatever is selected. Otherwise the
        // count decides: with 0 bodies nothing is enabled, with 1 everything is, and with 3 just
        // the tools that support multiple selection.
        if (mActiveFilter)
            enabled = tool == mActiveFilter;
        else
            enabled = mSelectedBodyCount == 1 || (tool->supportsMultiSelection() && mSelectedBodyCount > 0);
        tool->action()->setEnabled(enabled);
    }
}

void ToolsSidebar::bodySelectionChanged(QList<Body*> oldSelection, QList<Body*> newSelection)
{
    Q_UNUSED(oldSelection);
    const int count = int(newSelection.size());
    // Swapping one body for another changes nothing here, since enableAllowedTools depends on the
    // number of bodies and not on which they are. A change during a filter run is still recorded
    // and takes effect when filterClosed enables the tools again.
    if (count == mSelectedBodyCount)
        return;
    mSelectedBodyCount = count;
    enableAllowedTools();
}

// The spacer is shown exactly when the settings are hidden, so one of the two fills the lower part
// of the column.
void ToolsSidebar::setSettingsAreaVisible(bool visible)
{
    mForm->mSettingsStackWidget->setVisible(visible);
    mForm->mSettingsLabel->setVisible(visible);
    mForm->mBottomSpacerWidget->setVisible(!visible);
}

// Handles three kinds of settings: none at all, which leaves the area as it is; a separate window,
// which is shown and brought to the front; and a page inside the stack, which replaces the page
// shown before.
void ToolsSidebar::showSettingsWidget(AngleImageTool* tool)
{
    QWidget* widget = tool->settingsWidget();
    if (!widget)
        return;
    if (widget->isWindow()) {
        widget->show();
        widget->activateWindow();
        return;
    }
    // A page without children means that the tool has nothing to set. The whole area is then
    // hidden, caption included, and the pages inside keep their state.
    const bool hasContent = !widget->children().isEmpty();
    if (hasContent) {
        for (int i = 0; i < mForm->mSettingsStack->count(); ++i) {
            QWidget* other = mForm->mSettingsStack->itemAt(i)->widget();
            if (other && other != widget)
                other->hide();
        }
        widget->show();
        mForm->mSettingsLabel->setText(tool->settingsLabel());
    }
    setSettingsAreaVisible(hasContent);
}

void ToolsSidebar::paintToolTriggered(QAction* action)
{
    auto* tool = qobject_cast<PaintTool*>(action->parent());
    if (!tool)
        return;
    showSettingsWidget(tool);
    // Stored before the signal goes out, so that a slot which starts a filter or deactivates the
    // tool in response already finds this action.
    mLastPaintToolAction = action;
    emit paintToolActivated(tool);
}

void ToolsSidebar::filterTriggered(QAction* action)
{
    // A second click on the running filter's button only brings its dialog
    // back; activating it again would restart the run it is in.
    if (mActiveFilter && action->parent() == mActiveFilter) {
        showSettingsWidget(mActiveFilter);
        return;
    }
    // The paint tool is paused, not forgotten: the pointer stays set so that filterClosed can
    // bring the tool back. With Height active, a click on Bevel unchecks Height, emits a null
    // paint tool and then emits Bevel. setChecked does not emit triggered, so paintToolTriggered
    // is not run by it.
    if (mLastPaintToolAction) {
        mLastPaintToolAction->setChecked(false);
        setSettingsAreaVisible(false);
        emit paintToolActivated(nullptr);
    }
    // Set before enableAllowedTools, which reads it to lock the other tools, and before
    // filterActivated, so listeners that call activeFilter get the new filter.
    mActiveFilter = qobject_cast<Filter*>(action->parent());
    if (mActiveFilter) {
        showSettingsWidget(mActiveFilter);
        enableAllowedTools();
        emit filterActivated(mActiveFilter);
    }
}

void ToolsSidebar::filterClosed()
{
    // sender() is null when this is called directly and not through a signal; the active filter is
    // then the one to close.
    auto* filter = qobject_cast<Filter*>(sender());
    if (!filter)
        filter = mActiveFilter;
    if (filter)
        filter->action()->setChecked(false);
    // Must be cleared before enableAllowedTools, which would otherwise leave just the closed
    // filter enabled. Listeners hear of the filter's end before a paint tool is activated again.
    mActiveFilter = nullptr;
    emit filterDeactivated();
    enableAllowedTools();
    // Triggering the action, rather than calling the slot, also checks its button again; the group
    // then runs paintToolTriggered, which shows the settings and emits the tool.
    if (mLastPaintToolAction)
        mLastPaintToolAction->trigger();
}

// Unlike filterTriggered this forgets the paint tool, so a filter closed later does not bring it
// back. Without a remembered tool it still hides the settings and emits null.
void ToolsSidebar::deactivateTool()
{
    setSettingsAreaVisible(false);
    emit paintToolActivated(nullptr);
    if (mLastPaintToolAction) {
        mLastPaintToolAction->setChecked(false);
        mLastPaintToolAction = nullptr;
    }
}
