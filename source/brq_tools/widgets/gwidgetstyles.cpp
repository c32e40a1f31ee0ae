#include "widgets/gwidgetstyles.h"

#include "widgets/brqmacos26style.h"
#include "widgets/colorschemewatcher.h"
#include "platform/machelper.h"
#include "widgets/widgethelper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>

bool GWidgetStyles::mDarkMode = false;
QColor GWidgetStyles::mWindowColor;
GWidgetStyles::StyleGetter GWidgetStyles::mGlobalStyleGetter;
QHash<const QWidget*, QPair<QPointer<QWidget>, GWidgetStyles::StyleGetter>> GWidgetStyles::mStyledWidgets;
bool GWidgetStyles::mInitialized = false;

QString GWidgetStyles::Window_ButtonColor;
QString GWidgetStyles::Window_TitleHoverColor;
QString GWidgetStyles::Window_LowContrastColor;
QString GWidgetStyles::Window_MediumContrastColor;
QString GWidgetStyles::Window_HighContrastColor;

namespace {

// Receives the application's paletteChanged() through a string-based
// connection, so any application class that declares the signal will do.
class PaletteRelay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void paletteChanged() { GWidgetStyles::updateWidgetStyles(); }
};

} // namespace

void GWidgetStyles::init(QApplication* app, const StyleGetter& globalGetter)
{
    if (mInitialized)
        return;
    if (!app)
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    mInitialized = true;
    updateColors();
    mGlobalStyleGetter = globalGetter;
    app->setStyleSheet(mGlobalStyleGetter ? mGlobalStyleGetter() : QString());
    if (app->metaObject()->indexOfSignal("paletteChanged()") >= 0) {
        auto* relay = new PaletteRelay(app);
        QObject::connect(app, SIGNAL(paletteChanged()), relay, SLOT(paletteChanged()));
    } else if (ColorSchemeWatcher* watcher = ColorSchemeWatcher::instance()) {
        QObject::connect(watcher, &ColorSchemeWatcher::paletteChanged, watcher, [] { updateWidgetStyles(); });
    }
}

void GWidgetStyles::updateColors()
{
    mDarkMode = WidgetHelper::isDarkMode();
    mWindowColor = QGuiApplication::palette().brush(QPalette::Current, QPalette::Window).color();
    Window_ButtonColor = mDarkMode ? QStringLiteral("#6b6b6b") : QStringLiteral("#ffffff");
    Window_TitleHoverColor = mWindowColor.darker(mDarkMode ? 80 : 102).name();
    Window_LowContrastColor = mWindowColor.darker(mDarkMode ? 70 : 105).name();
    Window_MediumContrastColor = mWindowColor.darker(mDarkMode ? 50 : 115).name();
    Window_HighContrastColor = mWindowColor.darker(mDarkMode ? 40 : 150).name();
}

void GWidgetStyles::set(QWidget* widget, const StyleGetter& getter, bool force)
{
    if (!widget)
        return;
    static const QRegularExpression literalColor(QStringLiteral("#[0-9a-f]"));
    const QString sheet = getter ? getter() : QString();
    widget->setStyleSheet(sheet);
    if (force || sheet.contains(literalColor))
        mStyledWidgets.insert(widget, qMakePair(QPointer<QWidget>(widget), getter));
}

void GWidgetStyles::clear(QWidget* widget)
{
    if (!widget)
        return;
    widget->setStyleSheet(QString());
    mStyledWidgets.remove(widget);
}

void GWidgetStyles::updateWidgetStyles()
{
    if (WidgetHelper::isDarkMode() == mDarkMode)
        return;
    updateColors();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Emptying first makes Qt polish every widget again.
        app->setStyleSheet(QString());
        app->setStyleSheet(mGlobalStyleGetter ? mGlobalStyleGetter() : QString());
    }
    const auto entries = mStyledWidgets;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QWidget* widget = it.value().first.data();
        if (widget)
            widget->setStyleSheet(it.value().second ? it.value().second() : QString());
        else
            mStyledWidgets.remove(it.key());
    }
}

bool GWidgetStyles::isRegistered(const QWidget* widget)
{
    return mStyledWidgets.contains(widget);
}

QString GWidgetStyles::GlobalStyle()
{
    return QStringLiteral("QToolButton:focus { border: 2px solid palette(highlight); }"
                          "QWidget[border-top=true] { border-top: 1px solid %1; }")
               .arg(Window_HighContrastColor)
           + TextEdit_FieldStyle();
}

QString GWidgetStyles::TextEdit_FieldStyle()
{
    if (MacHelper::uiDesignRequiresCompatibility())
        return QString();
    const QColor base = QGuiApplication::palette().color(QPalette::Current, QPalette::Base);
    return QStringLiteral("QTextEdit:!read-only, QPlainTextEdit:!read-only { background-color: %1; }")
        .arg(BrqMacOS26Style::fieldColor(base).name());
}

QString GWidgetStyles::SideBarBox_Style()
{
    return QStringLiteral("QToolTip { padding: 6px; }");
}

QString GWidgetStyles::MainWindow_SplitterStyle()
{
    return QStringLiteral("QSplitter { width: 2px; height: 2px }QSplitter::handle { background: %1; }")
        .arg(Window_HighContrastColor);
}

QString GWidgetStyles::StatusBarStyle()
{
    return QStringLiteral("QStatusBar::item { border: 0px }");
}

QString GWidgetStyles::ScrollArea_NoBorders()
{
    return QStringLiteral("QAbstractScrollArea { border: none }");
}

QString GWidgetStyles::ScrollArea_WithBorders()
{
    return QStringLiteral("QAbstractScrollArea { border: 1px solid palette(dark); }");
}

QString GWidgetStyles::FeedbackPage_Style()
{
    return QStringLiteral("QTextEdit { border: 1px solid palette(dark); }");
}

QString GWidgetStyles::LineEdit_ErrorStyle()
{
    return mDarkMode ? QStringLiteral("QLineEdit { background-color: #993d3d; }")
                     : QStringLiteral("QLineEdit { background-color: #f2dede; }");
}

QString GWidgetStyles::Title_Button()
{
    return QStringLiteral("QPushButton, QToolButton { border: 0; padding: 0 }"
                          "QPushButton:pressed, QToolButton:pressed { background:palette(dark) }"
                          "QPushButton:checked, QToolButton:checked { background:palette(dark) }");
}

QString GWidgetStyles::Title_Button_WithHover()
{
    return QStringLiteral("QPushButton:hover, QToolButton:hover { background:palette(light) }") + Title_Button();
}

QString GWidgetStyles::EmptyStyle()
{
    return QString();
}

QString GWidgetStyles::ToolBarStyle()
{
    return QString();
}

QString GWidgetStyles::HelpBoxStyle(int kind)
{
    const QStringList colors = HelpBoxColors();
    return QStringLiteral("GHelpBox { background: %1; border-top: 1px solid %2 }")
        .arg(colors.value(kind), Window_HighContrastColor);
}

QStringList GWidgetStyles::HelpBoxColors()
{
    if (mDarkMode)
        return {QStringLiteral("#3d7999"), QStringLiteral("#615200"), QStringLiteral("#993d3d")};
    return {QStringLiteral("#daedf6"), QStringLiteral("#fcf8e4"), QStringLiteral("#f2dede")};
}

QString GWidgetStyles::HelpBoxLinkColor()
{
    return mDarkMode ? QStringLiteral("#98c3ff") : QStringLiteral("#094fd1");
}

QPalette GWidgetStyles::customDarkPalette()
{
    QPalette palette;
    palette.setBrush(QPalette::Window, QColor(50, 50, 50));
    palette.setBrush(QPalette::WindowText, Qt::white);
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    palette.setBrush(QPalette::Base, QColor(20, 20, 20));
    palette.setBrush(QPalette::AlternateBase, QColor(60, 60, 60));
    palette.setBrush(QPalette::ToolTipBase, palette.brush(QPalette::Base));
    palette.setBrush(QPalette::ToolTipText, QColor(200, 200, 200));
    palette.setBrush(QPalette::Light, QColor(34, 34, 34));
    palette.setBrush(QPalette::Midlight, QColor(49, 49, 49));
    palette.setBrush(QPalette::Button, QColor(64, 64, 64));
    palette.setBrush(QPalette::Mid, QColor(89, 89, 89));
    palette.setBrush(QPalette::Dark, QColor(114, 114, 114));
    palette.setBrush(QPalette::Shadow, QColor(200, 200, 200));
    const QColor highlight = palette.color(QPalette::Current, QPalette::Highlight);
    const double luminance = 0.2126 * highlight.redF() + 0.7152 * highlight.greenF() + 0.0722 * highlight.blueF();
    palette.setBrush(QPalette::HighlightedText, luminance > 0.5 ? Qt::black : Qt::white);
    palette.setBrush(QPalette::Link, QColor(42, 130, 218));
    // The palette starts from the application's, which is light when this is
    // asked for: without these, edits, labels and buttons would keep black
    // text on the dark fields.
    palette.setBrush(QPalette::Text, Qt::white);
    palette.setBrush(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    palette.setBrush(QPalette::ButtonText, Qt::white);
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    // Half-strength text, as Qt derives it for its own palettes.
    palette.setBrush(QPalette::PlaceholderText, QColor(255, 255, 255, 128));
    return palette;
}

#include "gwidgetstyles.moc"
