/*
 * Builds a column with the sprite list, the light settings, the normal map settings and the
 * display mode buttons, and shows just the settings that fit the current mode. Each mode is a
 * checkable action in an exclusive group and carries its mode number as data. Buttons, shortcuts
 * and changeDisplayMode all trigger that action, after which displayModeButtonClicked swaps the
 * settings blocks and announces the mode. The light form is bound to one project, so setProject
 * builds a new form and puts it in the old one's place.
 */
#include "window/spritessidebar.h"

#include "window/shapetreeview.h"
#include "window/widgetstyles.h"

#include "project/project.h"
#include "properties/values/propertydescription.h"
#include "widgets/gaction.h"
#include "widgets/gsvgicon.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/icons.h"
#include "widgets/propertystructedit.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* makeCaption(const QString& text, QWidget* parent, QString (*style)())
{
    auto* caption = new QLabel(text, parent);
    GWidgetStyles::set(caption, style, false);
    return caption;
}

} // namespace

SpritesSidebar::SpritesSidebar(QWidget* parent, ItemSelectionModel* selectionModel)
    : QWidget(parent)
{
    // Registration lets the enum travel through queued signal connections, which look up argument
    // types at run time.
    qRegisterMetaType<SpritesSidebar::DisplayMode>();
    setSizePolicy(QSizePolicy::Minimum, sizePolicy().verticalPolicy());
    setObjectName(QStringLiteral("Sprites"));
    mMainLayout = new QVBoxLayout(this);
    mMainLayout->setContentsMargins(0, 0, 0, 0);
    mMainLayout->setSpacing(0);

    // Sprite list.
    mMainLayout->addWidget(makeCaption(QStringLiteral("Sprites"), this, &WidgetStyles::Title_BottomLine));
    mTreeView = new ShapeTreeView(this, selectionModel);
    mMainLayout->addWidget(mTreeView, 100);
    connect(mTreeView, &ShapeTreeView::filesDropped, this, &SpritesSidebar::filesDropped);
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::CTRL | Qt::Key_Backspace)}) {
        auto* shortcut = new QShortcut(keys, mTreeView);
        // The keys work only while the list itself has the focus. With a wider context, pressing
        // Delete while editing a light value could remove sprites.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &SpritesSidebar::removeSelectedSprites);
    }

    // Global light.
    mLightSettings = new QWidget(this);
    mLightLayout = new QVBoxLayout(mLightSettings);
    mLightLayout->setContentsMargins(0, 0, 0, 0);
    mLightLayout->setSpacing(0);
    mLightLayout->addWidget(makeCaption(QStringLiteral("Global light"), mLightSettings, &WidgetStyles::Title_TopBottomLine));
    // An empty widget holds the form's place in the layout until the first setProject call, which
    // needs something to replace.
    mLightFormWidget = new QWidget(mLightSettings);
    mLightLayout->addWidget(mLightFormWidget);
    auto* rotateRow = new QHBoxLayout();
    rotateRow->setContentsMargins(0, 6, 15, 6);
    rotateRow->addStretch(100);
    mAutoRotate = new QCheckBox(tr("Auto-rotate light"), mLightSettings);
    mAutoRotate->setShortcut(QKeySequence(QStringLiteral("R")));
    rotateRow->addWidget(mAutoRotate);
    mLightLayout->addLayout(rotateRow);
    mLightLayout->addSpacing(12);
    connect(mAutoRotate, &QCheckBox::toggled, this, &SpritesSidebar::toggleLightAnimation);
    mMainLayout->addWidget(mLightSettings);

    // Normal map.
    mNormalMapSettings = new QWidget(this);
    auto* normalLayout = new QVBoxLayout(mNormalMapSettings);
    normalLayout->setContentsMargins(0, 0, 0, 0);
    normalLayout->setSpacing(0);
    normalLayout->addWidget(makeCaption(QStringLiteral("Normal map"), mNormalMapSettings, &WidgetStyles::Title_TopBottomLine));
    auto* grid = new QGridLayout();
    grid->setSpacing(6);
    // The margins a new layout gets from the style.
    grid->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin),
                             style()->pixelMetric(QStyle::PM_LayoutTopMargin),
                             style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                             style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    grid->addWidget(new QLabel(tr("Texture overlay"), mNormalMapSettings), 0, 0);
    mOverlaySlider = new QSlider(Qt::Horizontal, mNormalMapSettings);
    mOverlaySlider->setRange(0, 100);
    mOverlaySlider->setValue(0);
    grid->addWidget(mOverlaySlider, 0, 1);
    normalLayout->addLayout(grid);
    // Connected after the start value is set, so building the sidebar emits no overlay change.
    connect(mOverlaySlider, &QSlider::valueChanged, this, &SpritesSidebar::normalMapTextureOverlayChanged);
    mMainLayout->addWidget(mNormalMapSettings);
    // The start mode is LitTexture, which shows the light block. Nothing runs
    // displayModeButtonClicked during construction, so the matching visibility is set by hand
    // here.
    mNormalMapSettings->hide();

    // Display modes.
    mMainLayout->addWidget(makeCaption(QStringLiteral("Display modes"), this, &WidgetStyles::Title_TopBottomLine));
    auto* modes = new QHBoxLayout();
    modes->setContentsMargins(12, 12, 12, 12);
    mDisplayModeGroup = new QActionGroup(this);
    mDisplayModeGroup->setExclusive(true);
    // The modes must be added in the order of their enum values, because the start mode is picked
    // below by using LitTexture as an index into the group's actions.
    addDisplayMode(modes, Texture, Icons::LmTexture, QStringLiteral("Texture"), QStringLiteral("Texture"),
                   QStringLiteral("Alt+1"));
    addDisplayMode(modes, LitSurface, Icons::LmLight, QStringLiteral("Lit surface"), QStringLiteral("Lit\nsurface"),
                   QStringLiteral("Alt+2"));
    addDisplayMode(modes, LitTexture, Icons::LmTextureLight, QStringLiteral("Lit texture"),
                   QStringLiteral("Lit\ntexture"), QStringLiteral("Alt+3"));
    addDisplayMode(modes, NormalMap, Icons::LmNormals, QStringLiteral("Normal map"), QStringLiteral("Normal\nmap"),
                   QStringLiteral("Alt+4"));
    modes->addStretch(100);
    mMainLayout->addLayout(modes);
    connect(mDisplayModeGroup, &QActionGroup::triggered, this, &SpritesSidebar::displayModeButtonClicked);
    // setChecked does not emit triggered, so the start mode is checked without displayModeChanged
    // being sent.
    mDisplayModeGroup->actions().at(LitTexture)->setChecked(true);
}

// Runs while mLightSettings and the other child widgets still exist, since QWidget deletes its
// children only after this body.
SpritesSidebar::~SpritesSidebar()
{
    delete mLightForm;
}

void SpritesSidebar::addDisplayMode(QLayout* row, DisplayMode mode, const QString& icon, const QString& text,
                                    const QString& iconText, const QString& shortcut)
{
    auto* action = new GAction(GSvgIcon(icon), text, this, nullptr);
    mDisplayModeGroup->addAction(action);
    action->setCheckable(true);
    action->setIcon(GSvgIcon(icon));
    // Menus show the action's text, while the button prefers the icon text, whose line break keeps
    // a two-word label inside the fixed button width.
    action->setIconText(iconText);
    // The number stored here is the link between action and mode: displayModeButtonClicked reads
    // it back, and changeDisplayMode searches for it.
    action->setData(int(mode));
    action->setShortcut(QKeySequence(shortcut));
    auto* button = new QToolButton(this);
    // The button mirrors the action's icon, text and checked state from here on. The call also
    // adds the action to the button, and an action needs to belong to a widget for its shortcut to
    // work.
    button->setDefaultAction(action);
    button->setFixedSize(58, 68);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    GWidgetStyles::set(button, &WidgetStyles::ToolButton, false);
    row->addWidget(button);
}

QList<QAction*> SpritesSidebar::displayModeActions() const
{
    return mDisplayModeGroup->actions();
}

// Picks the project properties for the light form by name. The match is case-sensitive, so a
// property called lightX would be listed but one called ambientLight would not. The result holds
// the project's own description pointers, not copies.
QList<PropertyDescription*> SpritesSidebar::lightPropertyDescriptions()
{
    QList<PropertyDescription*> result;
    for (PropertyDescription* description : Project::propertyDescriptionsForEditor()) {
        if (description->propertyName().contains(QStringLiteral("light")))
            result.append(description);
    }
    return result;
}

void SpritesSidebar::setProject(QSharedPointer<Project> project)
{
    mTreeView->projectChanged(project);
    auto* form = new PropertyStructEdit(mLightSettings, lightPropertyDescriptions(), project.get());
    form->setProperties({project.get()});
    QWidget* formWidget = form->widget();
    // replaceWidget only takes the old widget out of the layout and does not delete it.
    mLightLayout->replaceWidget(mLightFormWidget, formWidget);
    // The placeholder belongs to no form, so it is deleted here, once. On later calls the old
    // widget came from the previous form, and only that form is deleted below.
    if (mPlaceholder) {
        delete mLightFormWidget;
        mPlaceholder = false;
    }
    mLightFormWidget = formWidget;
    // The old form goes last, when its widget has already left the layout and the new one is in
    // place.
    delete mLightForm;
    mLightForm = form;
}

void SpritesSidebar::setTreeViewEnabled(bool enabled)
{
    mTreeView->setEnabled(enabled);
}

bool SpritesSidebar::treeViewHasFocus() const
{
    return mTreeView->hasFocus();
}

// The menu gets the same action objects as the buttons, so check marks and shortcuts agree in both
// places.
void SpritesSidebar::insertViewActionsIntoMenu(QMenu* menu)
{
    menu->addActions(mDisplayModeGroup->actions());
}

void SpritesSidebar::displayModeButtonClicked(QAction* action)
{
    const auto mode = DisplayMode(action->data().toInt());
    // Each case sets both blocks, so the result does not depend on the mode shown before. Plain
    // texture needs neither block.
    switch (mode) {
    case LitSurface:
    case LitTexture:
        mNormalMapSettings->hide();
        mLightSettings->show();
        break;
    case Texture:
        mNormalMapSettings->hide();
        mLightSettings->hide();
        break;
    case NormalMap:
        mLightSettings->hide();
        mNormalMapSettings->show();
        break;
    }
    // Sent last, so receivers find the settings blocks already switched.
    emit displayModeChanged(mode);
}

// Uses trigger and not setChecked, because only trigger leads to displayModeButtonClicked and the
// signal. Asking for the current mode does nothing, and so does a mode without an action.
void SpritesSidebar::changeDisplayMode(SpritesSidebar::DisplayMode mode)
{
    for (QAction* action : mDisplayModeGroup->actions()) {
        if (action->data().toInt() == int(mode)) {
            if (!action->isChecked())
                action->trigger();
            return;
        }
    }
}

QDataStream& operator<<(QDataStream& stream, SpritesSidebar::DisplayMode mode)
{
    // The fixed 32-bit width keeps the stored form independent of the enum's underlying type; the
    // reading operator must use the same width.
    return stream << qint32(mode);
}

QDataStream& operator>>(QDataStream& stream, SpritesSidebar::DisplayMode& mode)
{
    qint32 value = 0;
    // If the stream has no data left, the value ends up as 0 and the failure shows only in the
    // stream's status.
    stream >> value;
    mode = SpritesSidebar::DisplayMode(value);
    return stream;
}
