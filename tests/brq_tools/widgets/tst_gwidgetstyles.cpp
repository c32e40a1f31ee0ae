/*
 * Checks how GWidgetStyles installs style sheets, derives its colours and refreshes both when the
 * application palette goes between light and dark. The cases act on the real application object:
 * setDark() sets a palette, PaletteSignalApplication turns the resulting event into
 * paletteChanged(), and the style code then runs its stored getters again. That state is shared by
 * the whole run, so init() goes back to light before each case, and counts are compared with a
 * value taken inside the case. initTestCase() has to come first, because it redirects the settings
 * and installs the global sheet that later cases expect.
 */
#include "testmain.h"

#include "base/gsettingsbase.h"
#include "widgets/brqmacos26style.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/widgethelper.h"

#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>

#include <memory>

// Stands in for the tool-kit's application object: announces every
// application palette change with paletteChanged().
class PaletteSignalApplication : public QApplication
{
    Q_OBJECT
public:
    using QApplication::QApplication;
signals:
    void paletteChanged();
protected:
    // The base class handles the event first and its result is returned unchanged, so the signal
    // only adds to the normal delivery.
    bool event(QEvent* event) override
    {
        const bool result = QApplication::event(event);
        // The event arrives while setPalette() is still running, so cases can compare sheets right
        // after setDark() without turning the event loop.
        if (event->type() == QEvent::ApplicationPaletteChange)
            emit paletteChanged();
        return result;
    }
};

namespace {

// Light only as far as the active style's standard palette is light, which is why init() checks
// the outcome.
QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

// Goes through QApplication::setPalette() instead of calling GWidgetStyles, so each switch takes
// the whole path of event, signal and re-styling.
void setDark(bool dark)
{
    QApplication::setPalette(dark ? GWidgetStyles::customDarkPalette() : lightPalette());
}

// Used both as the getter's light result and as the expected text, so the two cannot drift apart.
const QString globalLight = QStringLiteral("QWidget { color: #102030; }");

} // namespace

class TestGWidgetStyles : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test knows these names: initTestCase() and cleanupTestCase() run once around the whole
    // set, init() before each test function and again before each data row.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void initInstallsGlobalSheetOnce();
    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // per row.
    void registryRules_data();
    void registryRules();
    void sameSchemeLeavesSheetsAlone();
    void switchRestylesRegisteredWidgets();
    void deletedWidgetsAreDropped();
    void clearEmptiesAndUnregisters();
    void colorsFollowScheme();
    void colorFactors_data();
    void colorFactors();
    void fixedSheetTexts_data();
    void fixedSheetTexts();
    void globalStyleByDesign_data();
    void globalStyleByDesign();
    void helpBoxStyles();
    void customDarkPaletteIsDark();

private:
    // The directory is removed with the test object, after cleanupTestCase() has pointed the
    // settings elsewhere.
    QTemporaryDir mDir;
    // Counts runs of the global getter. Only differences are compared, since every scheme switch
    // in an earlier case has raised it too.
    int mGlobalCalls = 0;
};

void TestGWidgetStyles::initTestCase()
{
    QVERIFY(mDir.isValid());
    // globalStyleByDesign() writes a setting, so the settings must live in the temporary file
    // before any case runs, not in the user's own.
    GSettingsBase::setIniFile(mDir.filePath(QStringLiteral("settings.ini")));
    // The palette has to be light before init(), because the first global sheet is expected to be
    // the light one.
    setDark(false);
    // The getter asks for the mode at each call, so one getter serves both schemes. It captures
    // this and stays installed, so the test object must outlive the palette changes.
    GWidgetStyles::init(qApp, [this] {
        ++mGlobalCalls;
        return WidgetHelper::isDarkMode() ? QStringLiteral("QWidget { color: #a0b0c0; }") : globalLight;
    });
}

// Some cases, such as colorsFollowScheme() and helpBoxStyles(), end in dark mode. Returning to
// light here keeps the cases independent of their order.
void TestGWidgetStyles::init()
{
    setDark(false);
    QVERIFY(!GWidgetStyles::darkMode());
}

void TestGWidgetStyles::cleanupTestCase()
{
    GSettingsBase::setIniFile(QString());
}

void TestGWidgetStyles::initInstallsGlobalSheetOnce()
{
    QCOMPARE(qApp->styleSheet(), globalLight);
    // A second init() must change nothing: neither its sheet is installed nor its getter kept, as
    // the dark sheet further down still comes from the first getter.
    GWidgetStyles::init(qApp, [] { return QStringLiteral("QWidget { color: #ffffff; }"); });
    QCOMPARE(qApp->styleSheet(), globalLight);

    // The connection goes through the application's own signal: with the
    // application's signals blocked the scheme switch goes unnoticed...
    qApp->blockSignals(true);
    setDark(true);
    qApp->blockSignals(false);
    QCOMPARE(qApp->styleSheet(), globalLight);
    // The palette is already dark here, so darkMode() reports the scheme that was last handled,
    // not the one the palette has now.
    QVERIFY(!GWidgetStyles::darkMode());
    // ...until the signal arrives; the first getter is still the one used.
    emit static_cast<PaletteSignalApplication*>(qApp)->paletteChanged();
    QVERIFY(GWidgetStyles::darkMode());
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: #a0b0c0; }"));
    setDark(false);
    QCOMPARE(qApp->styleSheet(), globalLight);
}

// A sheet is registered when it is forced or holds a lower-case hex colour. One that uses only
// palette(...) roles needs no entry, because its text is the same in both schemes.
void TestGWidgetStyles::registryRules_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("registered");

    QTest::newRow("lower-case colour") << "QLineEdit { background-color: #f2dede; }" << false << true;
    QTest::newRow("upper-case colour only") << "QLineEdit { background-color: #F2DEDE; }" << false << false;
    QTest::newRow("upper-case colour, forced") << "QLineEdit { background-color: #F2DEDE; }" << true << true;
    QTest::newRow("palette roles only") << "QTextEdit { border: 1px solid palette(dark); }" << false << false;
    // Force wins even with no text at all, so a getter that returns nothing now is still asked
    // again at the next switch.
    QTest::newRow("empty, forced") << "" << true << true;
    QTest::newRow("empty") << "" << false << false;
}

void TestGWidgetStyles::registryRules()
{
    QFETCH(QString, sheet);
    QFETCH(bool, force);
    QFETCH(bool, registered);

    QWidget widget;
    // The text is captured by value, so the getter stays valid for as long as the registry keeps
    // it. The sheet is applied to the widget whether or not it gets registered.
    GWidgetStyles::set(&widget, [sheet] { return sheet; }, force);
    QCOMPARE(widget.styleSheet(), sheet);
    QCOMPARE(GWidgetStyles::isRegistered(&widget), registered);
    // Takes the entry out before the local widget dies, so it cannot disturb the counts in
    // deletedWidgetsAreDropped().
    GWidgetStyles::clear(&widget);
}

// Re-styling depends on a change between light and dark, not on any palette change, so neither the
// widget's getter nor the global one may run again here.
void TestGWidgetStyles::sameSchemeLeavesSheetsAlone()
{
    QLineEdit edit;
    int calls = 0;
    GWidgetStyles::set(&edit, [&calls] {
        ++calls;
        return GWidgetStyles::LineEdit_ErrorStyle();
    });
    QCOMPARE(calls, 1);
    const QString highContrast = GWidgetStyles::Window_HighContrastColor;
    const int globalCalls = mGlobalCalls;

    // Another light palette with a different window colour: no re-styling.
    QPalette other = lightPalette();
    // Still clearly light: the lightness is (250 + 200) / 2 = 225 of 255.
    other.setColor(QPalette::Window, QColor(200, 220, 250));
    QApplication::setPalette(other);
    QCOMPARE(calls, 1);
    QCOMPARE(mGlobalCalls, globalCalls);
    // The derived colours stay too, although the window colour they come from is now another one.
    // Without a scheme switch it takes updateColors() to renew them, as colorFactors() does.
    QCOMPARE(GWidgetStyles::Window_HighContrastColor, highContrast);
    QCOMPARE(edit.styleSheet(), QStringLiteral("QLineEdit { background-color: #f2dede; }"));
    // The getter refers to the local counter, so it must leave the registry before this function
    // returns.
    GWidgetStyles::clear(&edit);
}

void TestGWidgetStyles::switchRestylesRegisteredWidgets()
{
    QLineEdit edit;
    QWidget plain;
    GWidgetStyles::set(&edit, GWidgetStyles::LineEdit_ErrorStyle);
    // This sheet has only a palette role and is therefore not registered, which is why there is no
    // clear() for it at the end.
    GWidgetStyles::set(&plain, GWidgetStyles::ScrollArea_WithBorders);
    const int globalCalls = mGlobalCalls;

    setDark(true);
    QCOMPARE(edit.styleSheet(), QStringLiteral("QLineEdit { background-color: #993d3d; }"));
    QCOMPARE(plain.styleSheet(), GWidgetStyles::ScrollArea_WithBorders());
    // One switch runs the global getter exactly once, however many widgets are registered.
    QCOMPARE(mGlobalCalls, globalCalls + 1);
    setDark(false);
    QCOMPARE(edit.styleSheet(), QStringLiteral("QLineEdit { background-color: #f2dede; }"));
    GWidgetStyles::clear(&edit);
}

void TestGWidgetStyles::deletedWidgetsAreDropped()
{
    const int before = GWidgetStyles::registeredCount();
    auto doomed = std::make_unique<QLineEdit>();
    QLineEdit survivor;
    GWidgetStyles::set(doomed.get(), GWidgetStyles::LineEdit_ErrorStyle);
    GWidgetStyles::set(&survivor, GWidgetStyles::LineEdit_ErrorStyle);
    QCOMPARE(GWidgetStyles::registeredCount(), before + 2);
    // Deleted without clear(): the registry has to cope with a widget that vanished, and must not
    // call into it during the switch below.
    doomed.reset();

    setDark(true);
    // With before = 0 the count goes from 2 to 1 once the switch is handled, and to 0 after the
    // survivor is cleared.
    QCOMPARE(GWidgetStyles::registeredCount(), before + 1);
    QCOMPARE(survivor.styleSheet(), QStringLiteral("QLineEdit { background-color: #993d3d; }"));
    GWidgetStyles::clear(&survivor);
    QCOMPARE(GWidgetStyles::registeredCount(), before);
}

void TestGWidgetStyles::clearEmptiesAndUnregisters()
{
    QLineEdit edit;
    GWidgetStyles::set(&edit, GWidgetStyles::EmptyStyle, true);
    QVERIFY(GWidgetStyles::isRegistered(&edit));
    // Setting again on a registered widget is allowed, and the single clear() below undoes both
    // calls.
    GWidgetStyles::set(&edit, GWidgetStyles::LineEdit_ErrorStyle);
    GWidgetStyles::clear(&edit);
    QVERIFY(edit.styleSheet().isEmpty());
    QVERIFY(!GWidgetStyles::isRegistered(&edit));
    // A widget that is not registered is harmless to clear.
    GWidgetStyles::clear(&edit);
}

// In light mode the contrast colours get darker step by step from the window colour, in dark mode
// they get lighter.
void TestGWidgetStyles::colorsFollowScheme()
{
    auto lightness = [](const QString& name) { return QColor(name).lightness(); };
    const int window = QGuiApplication::palette().color(QPalette::Window).lightness();
    QCOMPARE(GWidgetStyles::Window_ButtonColor, QStringLiteral("#ffffff"));
    // Together these checks give the order high < medium < low < title hover < window in
    // lightness.
    QVERIFY(lightness(GWidgetStyles::Window_TitleHoverColor) < window);
    QVERIFY(lightness(GWidgetStyles::Window_LowContrastColor) < lightness(GWidgetStyles::Window_TitleHoverColor));
    QVERIFY(lightness(GWidgetStyles::Window_MediumContrastColor) < lightness(GWidgetStyles::Window_LowContrastColor));
    QVERIFY(lightness(GWidgetStyles::Window_HighContrastColor) < lightness(GWidgetStyles::Window_MediumContrastColor));
    QCOMPARE(GWidgetStyles::HelpBoxLinkColor(), QStringLiteral("#094fd1"));

    setDark(true);
    const int darkWindow = QGuiApplication::palette().color(QPalette::Window).lightness();
    QCOMPARE(GWidgetStyles::Window_ButtonColor, QStringLiteral("#6b6b6b"));
    // The direction turns round here: contrast against a dark window means a higher lightness.
    QVERIFY(lightness(GWidgetStyles::Window_TitleHoverColor) > darkWindow);
    QVERIFY(lightness(GWidgetStyles::Window_HighContrastColor) > lightness(GWidgetStyles::Window_MediumContrastColor));
    QCOMPARE(GWidgetStyles::HelpBoxLinkColor(), QStringLiteral("#98c3ff"));
    // Names are always lower-case, so sheets built from them register.
    QCOMPARE(GWidgetStyles::Window_HighContrastColor, QColor(50, 50, 50).darker(40).name());
    QVERIFY(GWidgetStyles::MainWindow_SplitterStyle().contains(GWidgetStyles::Window_HighContrastColor));
}

void TestGWidgetStyles::colorFactors_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QList<int>>("factors"); // title hover, low, medium, high contrast

    // QColor::darker() divides the brightness value by factor / 100, so 150 takes a value of 220
    // to about 147.
    QTest::newRow("light") << false << QList<int>{102, 105, 115, 150};
    // Below 100 darker() lightens instead: 40 acts as lighter(10000 / 40 = 250), so the palette's
    // window value of 50 becomes 125.
    QTest::newRow("dark") << true << QList<int>{80, 70, 50, 40};
}

void TestGWidgetStyles::colorFactors()
{
    QFETCH(bool, dark);
    QFETCH(QList<int>, factors);

    // A window colour away from black and white, so that every factor shows.
    QPalette palette = dark ? GWidgetStyles::customDarkPalette() : lightPalette();
    palette.setColor(QPalette::Window, dark ? QColor(60, 64, 70) : QColor(220, 210, 200));
    QApplication::setPalette(palette);
    QCOMPARE(GWidgetStyles::darkMode(), dark);
    // In the light row the scheme was light already, so the new palette alone recomputes nothing
    // and the colours must be renewed by hand.
    GWidgetStyles::updateColors();

    const QColor window = QGuiApplication::palette().color(QPalette::Current, QPalette::Window);
    QCOMPARE(GWidgetStyles::Window_TitleHoverColor, window.darker(factors[0]).name());
    QCOMPARE(GWidgetStyles::Window_LowContrastColor, window.darker(factors[1]).name());
    QCOMPARE(GWidgetStyles::Window_MediumContrastColor, window.darker(factors[2]).name());
    QCOMPARE(GWidgetStyles::Window_HighContrastColor, window.darker(factors[3]).name());
    // The button colour is fixed for each scheme and does not follow the window colour.
    QCOMPARE(GWidgetStyles::Window_ButtonColor, dark ? QStringLiteral("#6b6b6b") : QStringLiteral("#ffffff"));
    QCOMPARE(GWidgetStyles::MainWindow_SplitterStyle(),
             QStringLiteral("QSplitter { width: 2px; height: 2px }QSplitter::handle { background: %1; }")
                 .arg(window.darker(factors[3]).name()));
    QCOMPARE(GWidgetStyles::HelpBoxColors(),
             dark ? (QStringList{QStringLiteral("#3d7999"), QStringLiteral("#615200"), QStringLiteral("#993d3d")})
                  : (QStringList{QStringLiteral("#daedf6"), QStringLiteral("#fcf8e4"), QStringLiteral("#f2dede")}));
}

// The getters run while the table is built, before init() has reset the palette for a row. Only
// sheets with the same text in both schemes belong here.
void TestGWidgetStyles::fixedSheetTexts_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");

    QTest::newRow("side-bar box") << GWidgetStyles::SideBarBox_Style() << "QToolTip { padding: 6px; }";
    QTest::newRow("status bar") << GWidgetStyles::StatusBarStyle() << "QStatusBar::item { border: 0px }";
    QTest::newRow("scroll area, no borders") << GWidgetStyles::ScrollArea_NoBorders()
                                             << "QAbstractScrollArea { border: none }";
    QTest::newRow("scroll area, borders") << GWidgetStyles::ScrollArea_WithBorders()
                                          << "QAbstractScrollArea { border: 1px solid palette(dark); }";
    QTest::newRow("feedback page") << GWidgetStyles::FeedbackPage_Style()
                                   << "QTextEdit { border: 1px solid palette(dark); }";
    QTest::newRow("title button")
        << GWidgetStyles::Title_Button()
        << "QPushButton, QToolButton { border: 0; padding: 0 }"
           "QPushButton:pressed, QToolButton:pressed { background:palette(dark) }"
           "QPushButton:checked, QToolButton:checked { background:palette(dark) }";
    QTest::newRow("empty") << GWidgetStyles::EmptyStyle() << "";
    QTest::newRow("tool bar") << GWidgetStyles::ToolBarStyle() << "";
}

void TestGWidgetStyles::fixedSheetTexts()
{
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QCOMPARE(sheet, expected);
}

void TestGWidgetStyles::globalStyleByDesign_data()
{
    QTest::addColumn<QVariant>("compatibility");
    // An invalid QVariant means that no value is stored at all, which is a different case from a
    // stored false.
    QTest::newRow("default: compatibility look") << QVariant();
    QTest::newRow("compatibility look") << QVariant(true);
    QTest::newRow("current look") << QVariant(false);
}

void TestGWidgetStyles::globalStyleByDesign()
{
    QFETCH(QVariant, compatibility);
    {
        // The settings object lives only in this block, so it is gone before the style getters
        // below run.
        GSettingsBase settings;
        if (compatibility.isValid())
            settings.setValue(QStringLiteral("uiDesignRequiresCompatibility"), compatibility);
        else
            settings.remove(QStringLiteral("uiDesignRequiresCompatibility"));
    }
    const QString borderRule = QStringLiteral("QWidget[border-top=true] { border-top: 1px solid %1; }")
                                   .arg(GWidgetStyles::Window_HighContrastColor);
    const QString sheet = GWidgetStyles::GlobalStyle();
    QVERIFY(sheet.startsWith(QStringLiteral("QToolButton:focus { border: 2px solid palette(highlight); }")));
    // A missing setting has to act like true. In this look only the start and end of the sheet are
    // pinned, and text fields get no style of their own.
    if (!compatibility.isValid() || compatibility.toBool()) {
        QVERIFY(sheet.endsWith(borderRule));
        QVERIFY(GWidgetStyles::TextEdit_FieldStyle().isEmpty());
    } else {
        const QColor field =
            BrqMacOS26Style::fieldColor(QGuiApplication::palette().color(QPalette::Current, QPalette::Base));
        // In the current look the whole text is compared: focus rule, border rule, then a
        // background for editable text fields derived from the palette's base colour.
        QCOMPARE(sheet, QStringLiteral("QToolButton:focus { border: 2px solid palette(highlight); }") + borderRule
                            + QStringLiteral("QTextEdit:!read-only, QPlainTextEdit:!read-only { background-color: %1; }")
                                  .arg(field.name()));
    }
    // Removes the key so that cases running later find the default again.
    GSettingsBase().remove(QStringLiteral("uiDesignRequiresCompatibility"));
}

void TestGWidgetStyles::helpBoxStyles()
{
    // The argument is an index into HelpBoxColors(): 1 picks the second colour, 2 the third.
    QCOMPARE(GWidgetStyles::HelpBoxStyle(1),
             QStringLiteral("GHelpBox { background: #fcf8e4; border-top: 1px solid %1 }")
                 .arg(GWidgetStyles::Window_HighContrastColor));
    setDark(true);
    QCOMPARE(GWidgetStyles::HelpBoxColors(),
             (QStringList{QStringLiteral("#3d7999"), QStringLiteral("#615200"), QStringLiteral("#993d3d")}));
    QVERIFY(GWidgetStyles::HelpBoxStyle(2).startsWith(QStringLiteral("GHelpBox { background: #993d3d;")));
    // The hover rule stands in front because, at equal specificity, the later rule wins in a style
    // sheet. A pressed or checked button thus keeps that look under the mouse.
    QCOMPARE(GWidgetStyles::Title_Button_WithHover(),
             QStringLiteral("QPushButton:hover, QToolButton:hover { background:palette(light) }")
                 + GWidgetStyles::Title_Button());
}

void TestGWidgetStyles::customDarkPaletteIsDark()
{
    const QPalette dark = GWidgetStyles::customDarkPalette();
    QCOMPARE(dark.color(QPalette::Active, QPalette::Window), QColor(50, 50, 50));
    QCOMPARE(dark.color(QPalette::Disabled, QPalette::WindowText), QColor(127, 127, 127));
    QCOMPARE(dark.color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(dark.color(QPalette::Inactive, QPalette::ToolTipBase), QColor(20, 20, 20));
    const QColor highlight = dark.color(QPalette::Highlight);
    // The usual luminance weights, applied to the components as stored. Pure green gives 0.7152
    // and so black text, pure blue gives 0.0722 and so white.
    const double luminance = 0.2126 * highlight.redF() + 0.7152 * highlight.greenF() + 0.0722 * highlight.blueF();
    QCOMPARE(dark.color(QPalette::HighlightedText), luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white));
    // Asked for while the application is light, text still reads on the dark
    // fields and buttons.
    QVERIFY(!WidgetHelper::isDarkMode());
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        QCOMPARE(dark.color(QPalette::Active, role), QColor(Qt::white));
        QCOMPARE(dark.color(QPalette::Disabled, role), QColor(127, 127, 127));
    }
    // A hint in an empty field is dimmer than text and still readable.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor hint = dark.color(group, QPalette::PlaceholderText);
        const QColor base = dark.color(group, QPalette::Base);
        // Blends the hint over the base by its alpha, as it appears on screen. A white hint with
        // alpha 128 on a base of 20 gives (255 * 128 + 20 * 127) / 255 = 137, which is 117 above
        // the base.
        const int shown = (hint.lightness() * hint.alpha() + base.lightness() * (255 - hint.alpha())) / 255;
        QVERIFY2(shown - base.lightness() >= 80, qPrintable(QString::number(shown)));
        QVERIFY(shown < dark.color(group, QPalette::Text).lightness());
    }
    QVERIFY(dark.color(QPalette::Base).lightness() < 40);
    QVERIFY(dark.color(QPalette::Button).lightness() < 80);
    setDark(true);
    QVERIFY(WidgetHelper::isDarkMode());
}

// The application class is passed in because initInstallsGlobalSheetOnce() casts qApp to it. The
// moc include below is needed since the Q_OBJECT classes are declared in a source file.
LUMARETTO_TEST_MAIN_IMPL(PaletteSignalApplication, TestGWidgetStyles)
#include "tst_gwidgetstyles.moc"
