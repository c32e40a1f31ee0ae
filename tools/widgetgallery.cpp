// Shows the tool-kit's small widgets, a side bar and a tool bar in the light
// and the dark palette, and writes a screenshot of each:
//   widgetgallery OUTPUT_FOLDER      writes light.png and dark.png, and
//                                    inputs-valid.png, inputs-invalid.png and
//                                    frameworks.png of the input widgets
//   widgetgallery                    shows the window (switch with Ctrl+D)

#include "widgets/gaction.h"
#include "widgets/gbiteditor.h"
#include "widgets/gfilepathedit.h"
#include "widgets/gframeworkselector.h"
#include "widgets/glineedit.h"
#include "widgets/gpointeditwidget.h"
#include "widgets/gscalewidget.h"
#include "widgets/gspinbox.h"
#include "base/gsettingsbase.h"
#include "widgets/brqmacstyle.h"
#include "widgets/brqtoolsresources.h"
#include "widgets/elidedlabel.h"
#include "widgets/gcolorbutton.h"
#include "widgets/giconwidget.h"
#include "widgets/gimagebutton.h"
#include "widgets/gseparatorwidget.h"
#include "widgets/gsidebar.h"
#include "widgets/gsidebarbox.h"
#include "widgets/gspinner.h"
#include "widgets/gsvgicon.h"
#include "widgets/gsvgiconengine.h"
#include "widgets/gtextbutton.h"
#include "widgets/gtoolbar.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/icons.h"
#include "widgets/widgethelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds panels of sample widgets through small builder functions that return parentless widgets,
// which main() then places in its window or shows on their own. Settings, resources, style and
// palette are set up before the first widget exists; after that the window is shown and the
// spinner, handed back by its builder, is started. Without an argument control passes to the
// application's event loop. With a folder, main() runs short event loops of its own, grabs each
// view and saves it. A failed save does not stop the run but turns the exit code to 1. The palette
// is shared by the whole application, so the order of the steps decides the colours of each
// picture.
QWidget* row(const QString& label, QWidget* widget)
{
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label);
    name->setMinimumWidth(110);
    layout->addWidget(name);
    layout->addWidget(widget);
    // Takes up the spare width, so the widget stays next to its label. Widgets that need a certain
    // width therefore set a minimum themselves.
    layout->addStretch(1);
    return container;
}

// Shows three states of a box: open with a title button, collapsed, and not expandable. The bar is
// created without a parent; the splitter in main() takes ownership when it is added.
GSideBar* buildSideBar()
{
    auto* bar = new GSideBar(nullptr, false);
    bar->setObjectName(QStringLiteral("gallerySideBar"));

    auto* light = new GSideBarBox(QStringLiteral("Light"), nullptr, ShowTopBorder);
    light->setObjectName(QStringLiteral("light"));
    auto* form = new QFormLayout;
    auto* color = new GColorButton;
    color->setColor(QColor(255, 200, 120));
    color->setFixedSize(40, 22);
    form->addRow(QStringLiteral("Colour"), color);
    form->addRow(QStringLiteral("Enabled"), new QCheckBox);
    light->setPanelLayout(form);
    light->addTitleButton(new GAction(GSvgIcon(Icons::SmallClear), QStringLiteral("Reset"), light, nullptr));

    auto* sprites = new GSideBarBox(QStringLiteral("Sprites"));
    sprites->setObjectName(QStringLiteral("sprites"));
    auto* list = new QVBoxLayout;
    // The label has no parent yet. Qt gives it one when the layout is installed on a widget, so
    // the layout must reach the box through setPanelLayout().
    list->addWidget(new QLabel(QStringLiteral("hidden while collapsed")));
    sprites->setPanelLayout(list);
    sprites->setExpanded(false);

    auto* fixed = new GSideBarBox(QStringLiteral("Help"));
    fixed->setExpandable(false);
    auto* help = new QVBoxLayout;
    // One shortcut per line, with a bar between the keys and their effect.
    help->addWidget(WidgetHelper::createHelpLabel(
        QStringLiteral("Shift+Click | draw line from last click point\n[ | decrease brush size\n] | increase brush size"),
        nullptr));
    fixed->setPanelLayout(help);

    bar->addSideBarBox(light);
    bar->addSideBarBox(sprites);
    bar->addSideBarBox(fixed);
    bar->addStretch();
    bar->setMinimumWidth(240);
    return bar;
}

// The spinner is also returned through the pointer, which must not be null, because it is created
// here but started by main() once the window is shown.
QWidget* buildSmallWidgets(GSpinner** spinner)
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);

    auto* color = new GColorButton;
    color->setColor(QColor(40, 120, 220));
    color->setFixedSize(40, 22);
    layout->addWidget(row(QStringLiteral("GColorButton"), color));

    *spinner = new GSpinner;
    layout->addWidget(row(QStringLiteral("GSpinner"), *spinner));

    layout->addWidget(row(QStringLiteral("GTextButton"), new GTextButton(QStringLiteral("Plain text button"))));
    auto* link = new GTextButton(QStringLiteral("Link-mode text button"));
    link->setLinkMode();
    layout->addWidget(row(QStringLiteral("link mode"), link));

    auto* image = new GImageButton(GSvgIcon(Icons::SmallFolder));
    image->setIconSize(QSize(16, 16));
    layout->addWidget(row(QStringLiteral("GImageButton"), image));

    auto* icon = new GIconWidget;
    icon->setIcon(GSvgIcon(Icons::ToolbarSave));
    icon->setFixedSize(32, 32);
    layout->addWidget(row(QStringLiteral("GIconWidget"), icon));

    auto* separator = new GSeparatorWidget;
    separator->setMinimumWidth(200);
    layout->addWidget(row(QStringLiteral("GSeparatorWidget"), separator));

    auto* elided = new ElidedLabel(
        QStringLiteral("a/very/long/path/to/a/sprite/folder/with/many/levels/hero_walk_cycle_frame_01.png"), nullptr,
        Qt::ElideMiddle);
    // Equal minimum and maximum pin the width at 180 pixels, far too little for this path, so the
    // label has to shorten it. Eliding in the middle keeps the start of the path and the file name
    // readable.
    elided->setMinimumWidth(180);
    elided->setMaximumWidth(180);
    layout->addWidget(row(QStringLiteral("ElidedLabel"), elided));
    layout->addStretch(1);
    return panel;
}

// The input widgets, filled with acceptable values or with entries they refuse.
QWidget* buildInputWidgets(bool valid)
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);

    auto* directory = new GDirectoryEdit;
    directory->setPlaceholderText(QStringLiteral("Output folder"));
    // The refused entry is an empty path, which also leaves the field free for the placeholder.
    directory->setValue(GFileName(valid ? QStringLiteral("/tmp") : QString()));
    directory->setMinimumWidth(260);
    layout->addWidget(row(QStringLiteral("GDirectoryEdit"), directory));

    auto* fileName = new GFileNameEdit;
    // An empty list means no complaint. The test looks only at the text and is case-sensitive:
    // "/tmp/sprite.png" passes, while "/tmp/sprite.txt", "sprite.PNG" and an empty text give the
    // error.
    fileName->addValidator([](QWidget*, QString text) {
        return text.endsWith(QLatin1String(".png")) ? GValidationStateList()
                                                    : GValidationStateList::error(QStringLiteral("Not a PNG file"));
    });
    fileName->setValue(GFileName(valid ? QStringLiteral("/tmp/sprite.png") : QStringLiteral("/tmp/sprite.txt")));
    fileName->setMinimumWidth(260);
    layout->addWidget(row(QStringLiteral("GFileNameEdit"), fileName));

    auto* simple = new GSimpleFilePathEdit;
    // Gets the same path in both passes.
    simple->setValue(GFileName(QStringLiteral("/tmp/hero.png")));
    simple->setMinimumWidth(260);
    layout->addWidget(row(QStringLiteral("GSimpleFilePathEdit"), simple));

    auto* scale = new GScaleWidget;
    scale->setRange(0.1, 10);
    scale->addPreset(QStringLiteral("50%"), 0.5);
    // With the range 0.1 to 10 set above, 2.5 lies inside and 20 lies beyond the upper end.
    scale->setValue(valid ? 2.5 : 20);
    scale->setMinimumWidth(120);
    layout->addWidget(row(QStringLiteral("GScaleWidget"), scale));

    auto* point = new GPointEditWidget;
    point->setPointF(QPointF(12.5, -3));
    if (!valid) {
        // Half-typed: the field waits for digits after the sign.
        QLineEdit* y = point->yField()->findChild<QLineEdit*>();
        // insert() replaces the selection, so the -3 set above gives way to a lone "-" while x
        // keeps 12.5. Without the selection the sign would be added to the old number.
        y->selectAll();
        y->insert(QStringLiteral("-"));
    }
    layout->addWidget(row(QStringLiteral("GPointEditWidget"), point));

    auto* bits = new GBitEditor(nullptr, 2, 8);
    bits->setLabels({QStringLiteral("visible"), QStringLiteral("locked")});
    bits->setColumnLabel(0, QStringLiteral("layer A"));
    bits->setColumnLabel(1, QStringLiteral("layer B"));
    // 0x05 sets bits 0 and 2, and 0xf0 in the other column sets bits 4 to 7, so the two columns
    // have no set bit in common.
    bits->setValue(0, 0x05);
    bits->setValue(1, 0xf0);
    if (!valid) {
        // "zz" holds no hexadecimal digit. QLineEdit does not emit textEdited for setText(), so
        // the editor's handler is called directly for column 1; column 0 keeps its valid value.
        bits->hexEdit(1)->setText(QStringLiteral("zz"));
        bits->lineEditChanged(1);
    }
    layout->addWidget(row(QStringLiteral("GBitEditor"), bits));
    layout->addStretch(1);
    return panel;
}

// A framework shown by the selector.
class GalleryFramework : public GFrameworkDescription
{
public:
    GalleryFramework(const QString& id, const QString& name)
        : mId(id)
        , mName(name)
    {
    }
    QString identifier() const override { return mId; }
    QString displayName() const override { return mName; }
    // The same icon serves every entry, so entries differ only in identifier and name.
    QIcon icon() const override { return GSvgIcon(Icons::ToolbarSave); }

private:
    QString mId;
    QString mName;
};

// The light palette comes from the current application style, so the style must be installed
// before the first call. Setting it on the application reaches widgets that already exist, which
// lets main() switch while the window is open.
void setDark(bool dark)
{
    QApplication::setPalette(dark ? GWidgetStyles::customDarkPalette() : QApplication::style()->standardPalette());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Keeps the settings file of this run in a temporary folder that is deleted when main()
    // returns.
    QTemporaryDir settingsDir;
    GSettingsBase::setIniFile(settingsDir.filePath(QStringLiteral("settings.ini")));
    initBrqToolsResources();
    QApplication::setStyle(new BrqMacStyle(&app));
    setDark(false);
    GSvgIconEngine::init("#000000");
    GWidgetStyles::init(&app, GWidgetStyles::GlobalStyle);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Widget gallery"));
    // Declared after the window and so destroyed before it; in the reverse order the window could
    // try to delete a child that lives on the stack.
    GToolBar toolBar(QStringLiteral("Toolbar"), &window);
    const struct {
        const QString& icon;
        const char* text;
    } actions[] = {{Icons::ToolbarColoredOpen, "Open (&O)..."},
                   {Icons::ToolbarColoredSave, "Save (&S)"},
                   {Icons::ToolbarColoredAddSprite, "Add Sprites (&A)..."},
                   {Icons::ToolbarColoredUndo, "Undo (&U)"},
                   {Icons::ToolbarColoredRedo, "Redo (&R)"},
                   {Icons::ToolbarFlipHorizontal, "Flip (&F)"},
                   {Icons::ToolbarColoredTutorials, "Tutorials (&T)..."}};
    // The count must match the table above. Separators go in before entries 2, 3 and 6, giving the
    // groups Open and Save, Add Sprites, Undo to Flip, and Tutorials.
    for (int i = 0; i < 7; ++i) {
        if (i == 2 || i == 3)
            toolBar.addSeparator(false);
        if (i == 6)
            toolBar.addSeparator(true);
        toolBar.addAction(new GAction(GSvgIcon(actions[i].icon), QString::fromUtf8(actions[i].text), &window, nullptr));
    }
    toolBar.showInWindow(&window);

    auto* splitter = new QSplitter;
    splitter->addWidget(buildSideBar());
    GSpinner* spinner = nullptr;
    splitter->addWidget(buildSmallWidgets(&spinner));
    GWidgetStyles::set(splitter, GWidgetStyles::MainWindow_SplitterStyle);
    window.setCentralWidget(splitter);
    window.resize(760, 420);
    window.show();
    spinner->start();

    const QStringList args = app.arguments();
    // The first argument is the program name, so fewer than two means no folder was given.
    if (args.size() < 2) {
        auto* toggle = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), &window);
        // Asks for the current mode at each press instead of keeping a flag, so it cannot drift
        // from the palette in use.
        QObject::connect(toggle, &QShortcut::activated, [] { setDark(!WidgetHelper::isDarkMode()); });
        return app.exec();
    }
    const QDir out(args.at(1));
    int result = 0;
    // Works on the window, folder and result by reference. The folder is not created here: if it
    // does not exist, save() fails and the exit code becomes 1, but later pictures are still
    // tried.
    auto shoot = [&](const QString& name) {
        // Let the spinner turn a few frames and the layouts settle.
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        if (!window.grab().save(out.filePath(name)))
            result = 1;
    };
    shoot(QStringLiteral("light.png"));
    setDark(true);
    shoot(QStringLiteral("dark.png"));
    // Back to light, since the input widgets and the selector below are grabbed in the palette set
    // here.
    setDark(false);

    for (const bool valid : {true, false}) {
        // Has no parent, so it opens as a window of its own and must be deleted by hand at the end
        // of the pass.
        QWidget* inputs = buildInputWidgets(valid);
        inputs->resize(640, 560);
        inputs->show();
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        if (!inputs->grab().save(out.filePath(valid ? QStringLiteral("inputs-valid.png")
                                                    : QStringLiteral("inputs-invalid.png"))))
            result = 1;
        delete inputs;
    }

    // The selector receives pointers to these objects, so they are declared first and outlive it.
    // Two of them appear both in a short list and in the full list of four, and "xml" is the
    // identifier of the generic one.
    const GalleryFramework popular(QStringLiteral("json"), QStringLiteral("JSON (Hash)"));
    const GalleryFramework generic(QStringLiteral("xml"), QStringLiteral("XML (generic)"));
    const GalleryFramework old(QStringLiteral("old"), QStringLiteral("Old engine (deprecated)"));
    const GalleryFramework engine(QStringLiteral("engine"), QStringLiteral("Some engine"));
    GFrameworkSelector selector(nullptr, {&popular}, {&generic}, {&popular, &generic, &old, &engine},
                                QStringLiteral("xml"));
    selector.show();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    if (!selector.grab().save(out.filePath(QStringLiteral("frameworks.png"))))
        result = 1;
    // Stays 0 only if all five pictures were saved.
    return result;
}
