/*
 * Drives the structure brush through its settings widget, its slots and whole strokes, and
 * compares the resulting map with one composed here by withRelief. A ToolHarness takes the place
 * of the editor: it gives the tool a map, in one test also a selection, and records the committed
 * map and the undo steps. The relief can lag behind a changed setting, so a test calls
 * waitForRelief before reading it, unless a stroke or fill has just had to bring it up to date.
 */
#include "testmain.h"

#include "../toolstestsupport.h"

#include "imaging/angleimagepainter.h"
#include "tools/structure/painttoolstructure.h"
#include "widgets/gaction.h"
#include "widgets/gdoubleedit.h"
#include "widgets/gintedit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace testsupport;
using Pixel = AngleImage::Pixel;

namespace {

// The map with the relief added where the weight says, as the brush composes it.
AngleImage withRelief(const AngleImage& base, const AngleImage& relief, const FloatImage& weight)
{
    AngleImage result = base;
    AngleImagePainter painter(&result);
    // Without a mask the relief is added in full. Tests rely on this where the brush covers the
    // whole map at full weight.
    if (!weight.isEmpty())
        painter.setMask(weight);
    painter.overlay<AngleBlendMode::Add>(relief, QRect());
    return result;
}

} // namespace

class TestPaintToolStructure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void identityAndDefaults();
    void previewShowsBeforeFirstUse();
    void directionFlipsTheIntensity();
    void strokeWaitsForTheNewRelief();
    void overlappingStampsAddOnce();
    void fillAllTwice();
    void buttonFollowsTheSelection();
    void unknownPatternIsFlat();

private:
    QTemporaryDir mSettingsDir;
};

// The settings are cleared once, not before each test. identityAndDefaults is declared first and
// so runs first, before another test's tool could have stored a value.
void TestPaintToolStructure::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("LumarettoTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_painttoolstructure"));
    QSettings().clear();
}

void TestPaintToolStructure::identityAndDefaults()
{
    PaintToolStructure tool;
    QCOMPARE(tool.action()->text(), QStringLiteral("Structure brush"));
    QCOMPARE(tool.action()->iconText(), QStringLiteral("Structure"));
    QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("S")));
    QCOMPARE(tool.hardness(), 50);
    QCOMPARE(tool.params().size, QSize(-1, -1));
    QCOMPARE(tool.params().intensity, 1.0);
    QCOMPARE(tool.params().scale, 1.0);
    QCOMPARE(tool.params().rotation, 0.0);
    const QString first = tool.patterns().names().first();
    QCOMPARE(tool.params().pattern, tool.patterns().image(first));
    // Widgets are found by their object names. findChild gives null for a name it does not know,
    // so renaming a widget in the tool breaks these lines.
    auto* combo = tool.settingsWidget()->findChild<QComboBox*>(QStringLiteral("Pattern"));
    QCOMPARE(combo->currentText(), first);
    QCOMPARE(tool.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Scale"))->value(), 100);
    QCOMPARE(tool.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Rotation"))->value(), 0);
    QCOMPARE(tool.settingsWidget()->findChild<GDoubleEdit*>(QStringLiteral("Intensity"))->value(), 1.0);
    QVERIFY(tool.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionUp"))->isChecked());
    QCOMPARE(tool.settingsWidget()->findChild<QPushButton*>(QStringLiteral("FillAll"))->text(),
             QStringLiteral("Fill all"));
    // No sprite seen yet: no relief.
    QVERIFY(tool.relief().isEmpty());
}

void TestPaintToolStructure::previewShowsBeforeFirstUse()
{
    PaintToolStructure tool;
    auto* preview = tool.settingsWidget()->findChild<QLabel*>(QStringLiteral("Preview"));
    // QTRY_VERIFY runs the event loop until the pixmap is there or its time is up, so the preview
    // may arrive after the constructor returns. No harness is used, because the preview must not
    // need a map.
    QTRY_VERIFY(!preview->pixmap().isNull());
    QCOMPARE(preview->pixmap().size(), QSize(200, 100));
}

void TestPaintToolStructure::directionFlipsTheIntensity()
{
    PaintToolStructure tool;
    ToolHarness harness(&tool, AngleImage(40, 30, Pixel()));
    harness.activate();
    tool.waitForRelief();
    const AngleImage up = tool.relief();
    QCOMPARE(up.size(), QSize(40, 30));
    tool.settingsWidget()->findChild<QRadioButton*>(QStringLiteral("DirectionDown"))->setChecked(true);
    // The sign is kept in params(), while the field goes on showing the plain amount. With Down
    // still chosen, 3.0 at the end of this test becomes -3.0.
    QCOMPARE(tool.params().intensity, -1.0);
    QCOMPARE(tool.settingsWidget()->findChild<GDoubleEdit*>(QStringLiteral("Intensity"))->value(), 1.0);
    tool.waitForRelief();
    const AngleImage down = tool.relief();
    // A flat relief equals its own negative and would pass the loop below without proving
    // anything.
    QVERIFY(!(up == AngleImage(40, 30, Pixel())));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            QCOMPARE(down.pixel(x, y).x, qint16(-up.pixel(x, y).x));
    tool.intensityChanged(3.0);
    QCOMPARE(tool.params().intensity, -3.0);
}

void TestPaintToolStructure::strokeWaitsForTheNewRelief()
{
    PaintToolStructure tool;
    // From (20, 15) the farthest corner of the 40 by 30 map is 25 pixels away, since 20 * 20 + 15
    // * 15 = 25 * 25. A brush this large at full hardness covers the map at full weight, so the
    // expected map needs no mask.
    tool.brushSizeChanged(200);
    tool.setHardness(100);
    ToolHarness harness(&tool, AngleImage(40, 30, Pixel()));
    harness.activate();
    tool.scaleChanged(50);
    // Pressed at once: the stroke must use the half-size relief.
    harness.stroke({QPointF(20, 15)});
    QCOMPARE(harness.undoTexts, QStringList({QStringLiteral("Structure")}));
    QCOMPARE(tool.params().scale, 0.5);
    QCOMPARE(harness.committed, withRelief(AngleImage(40, 30, Pixel()), tool.relief(), FloatImage()));
}

void TestPaintToolStructure::overlappingStampsAddOnce()
{
    PaintToolStructure tool;
    tool.brushSizeChanged(300);
    tool.setHardness(100);
    ToolHarness harness(&tool, AngleImage(40, 30, Pixel()));
    harness.activate();
    // The three stamps overlap over the whole map, yet the relief goes in once: weights do not add
    // up within a stroke.
    harness.stroke({QPointF(20, 15), QPointF(21, 15), QPointF(20, 15)});
    tool.waitForRelief();
    QCOMPARE(harness.committed, withRelief(AngleImage(40, 30, Pixel()), tool.relief(), FloatImage()));

    // Half the pressure adds at most half of it.
    ToolHarness light(&tool, AngleImage(40, 30, Pixel()));
    // The second harness starts from a flat map again, while brush size and hardness stay set in
    // the tool. One stamp at pressure 0.5 gives each pixel the weight 0.5.
    light.activate();
    light.stroke({QPointF(20, 15)}, 0.5f);
    FloatImage half(40, 30, 0.5f);
    QCOMPARE(light.committed, withRelief(AngleImage(40, 30, Pixel()), tool.relief(), half));
}

void TestPaintToolStructure::fillAllTwice()
{
    PaintToolStructure tool;
    const AngleImage start = patternedMap(40, 30);
    ToolHarness harness(&tool, start);
    harness.activate();
    tool.fillAll();
    tool.fillAll();
    // Unlike stamps in one stroke, two fills add up. Each is an undo step of its own, and the
    // second step holds the map as the first fill left it.
    QCOMPARE(harness.undoTexts, QStringList({QStringLiteral("Add structure"), QStringLiteral("Add structure")}));
    const AngleImage once = withRelief(start, tool.relief(), FloatImage());
    QCOMPARE(harness.undoMaps.last(), once);
    QCOMPARE(harness.committed, withRelief(once, tool.relief(), FloatImage()));
}

void TestPaintToolStructure::buttonFollowsTheSelection()
{
    PaintToolStructure tool;
    auto* button = tool.settingsWidget()->findChild<QPushButton*>(QStringLiteral("FillAll"));
    ToolHarness harness(&tool, AngleImage(8, 8, Pixel()), QImage(), FloatImage(8, 8, 1.0f));
    harness.activate();
    QCOMPARE(button->text(), QStringLiteral("Fill selection"));
    tool.updateSelection(FloatImage());
    QCOMPARE(button->text(), QStringLiteral("Fill all"));
    tool.updateSelection(FloatImage(8, 8, 1.0f));
    QCOMPARE(button->text(), QStringLiteral("Fill selection"));
}

void TestPaintToolStructure::unknownPatternIsFlat()
{
    PaintToolStructure tool;
    const AngleImage start = patternedMap(20, 20);
    ToolHarness harness(&tool, start);
    harness.activate();
    tool.patternImageChanged(QStringLiteral("no such pattern"));
    QVERIFY(tool.params().pattern.isNull());
    tool.fillAll();
    // A null pattern still gives a relief of the map's size, with zero slopes. Adding it changes
    // nothing, so the fill must commit exactly the starting map.
    QCOMPARE(tool.relief(), AngleImage(20, 20, Pixel()));
    QCOMPARE(harness.committed, start);
}

LUMARETTO_TEST_MAIN(TestPaintToolStructure)
#include "tst_painttoolstructure.moc"
