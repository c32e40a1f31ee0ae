/*
 * Checks what the copy tool does when it is activated: it puts a snippet on the system clipboard,
 * cut to the selection's bounding box and masked by both the selection and the sprite's opacity.
 * The tests activate a tool with a sprite, a map and a selection mask, then read the result back
 * from the clipboard, which is state shared by all of them. Signal spies and a metrics recorder
 * watch the side effects.
 */
#include "testmain.h"

#include "../toolstestsupport.h"
#include "tools/clipboard/normalmapclipboarddata.h"
#include "tools/clipboard/painttoolcopy.h"
#include "widgets/gaction.h"

#include <QClipboard>
#include <QGuiApplication>

using testsupport::patternedMap;

namespace {

// A 6 x 4 sprite whose first column and last row are transparent.
QImage spriteWithMargins()
{
    // Column 0 keeps its colour under zero alpha while row 3 is cleared completely, so
    // transparency has to be judged by alpha. 5 x 3 pixels stay opaque.
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(0xff336699);
    for (int y = 0; y < 4; ++y)
        image.setPixel(0, y, 0x00336699);
    for (int x = 0; x < 6; ++x)
        image.setPixel(x, 3, 0x00000000);
    return image;
}

struct Clip
{
    bool ok = false;
    AngleImage normals;
    FloatImage mask;
    QPoint position;
};

Clip clipboardSnippet()
{
    Clip c;
    // ok must be checked first, since the other members mean nothing after a failed read.
    c.ok = NormalMapClipboardData(QGuiApplication::clipboard()->mimeData()).getImageData(c.normals, c.mask, c.position);
    return c;
}

} // namespace

class TestPaintToolCopy : public QObject
{
    Q_OBJECT

private slots:
    void wholeMapWithoutSelection()
    {
        PaintToolCopy tool;
        QSignalSpy selection(&tool, &PaintTool::selectionChanged);
        QSignalSpy deactivate(&tool, &PaintTool::deactivateTool);
        const AngleImage map = patternedMap(6, 4);
        // An empty mask stands for no selection. The snippet then spans the whole map and is not
        // trimmed to the opaque part.
        tool.activate(spriteWithMargins(), map, FloatImage());
        const Clip clip = clipboardSnippet();
        QVERIFY(clip.ok);
        QCOMPARE(clip.position, QPoint(0, 0));
        QCOMPARE(clip.normals.size(), QSize(6, 4));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool opaque = x > 0 && y < 3;
                QCOMPARE(clip.mask.pixel(x, y), opaque ? 1.0f : 0.0f);
                // Under a zero mask the snippet holds flat normals and not those of the map.
                QCOMPARE(clip.normals.pixel(x, y), opaque ? map.pixel(x, y) : AnglePixel());
            }
        }
        QCOMPARE(selection.size(), 0);
        QCOMPARE(deactivate.size(), 1);
    }

    void selectedPartClearsTheSelection()
    {
        PaintToolCopy tool;
        QSignalSpy selection(&tool, &PaintTool::selectionChanged);
        const AngleImage map = patternedMap(6, 4);
        FloatImage mask(6, 4, 0.0f);
        mask.setPixel(0, 1, 1.0f); // transparent sprite pixel
        mask.setPixel(1, 1, 1.0f);
        mask.setPixel(2, 2, 1.0f);
        tool.activate(spriteWithMargins(), map, mask);
        const Clip clip = clipboardSnippet();
        QVERIFY(clip.ok);
        // The selected pixels span x 0 to 2 and y 1 to 2, which gives a 3 x 2 box at (0, 1). The
        // transparent pixel still counts for the box although its mask value becomes 0.
        QCOMPARE(clip.position, QPoint(0, 1));
        QCOMPARE(clip.normals.size(), QSize(3, 2));
        const float expectedMask[2][3] = {{0, 1, 0}, {0, 0, 1}};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                QCOMPARE(clip.mask.pixel(x, y), expectedMask[y][x]);
                // Snippet row 0 is map row 1, hence y + 1; x needs no shift because the box starts
                // at column 0.
                QCOMPARE(clip.normals.pixel(x, y), expectedMask[y][x] ? map.pixel(x, y + 1) : AnglePixel());
            }
        }
        QCOMPARE(selection.size(), 1);
        QVERIFY(selection.first().at(0).value<FloatImage>().isEmpty());
        QCOMPARE(selection.first().at(1).toString(), QStringLiteral("Clear selection"));
        QCOMPARE(selection.first().at(2).toBool(), false);
    }

    void transparentSpriteCopiesAnAllZeroMask()
    {
        PaintToolCopy tool;
        QImage clear(4, 4, QImage::Format_ARGB32);
        clear.fill(0);
        tool.activate(clear, patternedMap(4, 4), FloatImage());
        const Clip clip = clipboardSnippet();
        // With nothing opaque to copy, a readable snippet is written all the same.
        QVERIFY(clip.ok);
        QVERIFY(clip.mask.hasUniformValue(0.0f));
    }

    void copiesWithinOneSecondCountOnce()
    {
        testsupport::MetricsRecorder metrics;
        PaintToolCopy tool;
        QTest::qWait(1050); // the first copy counts only once the tool is a second old
        for (int i = 0; i < 2; ++i) {
            tool.activate(spriteWithMargins(), patternedMap(6, 4), FloatImage());
            tool.deactivate();
        }
        QCOMPARE(metrics.events.size(), 1);
        QCOMPARE(metrics.events.first().second, QStringLiteral("Copy"));
    }

    void identity()
    {
        PaintToolCopy tool;
        QCOMPARE(tool.action()->iconText(), QStringLiteral("Copy"));
        QCOMPARE(tool.action()->text(), QStringLiteral("Copy normal map"));
        QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    }
};

LUMARETTO_TEST_MAIN(TestPaintToolCopy)
#include "tst_painttoolcopy.moc"
