/*
 * Checks the paste tool from reading the clipboard to the commit. Activation turns a clipboard
 * snippet into a movable placement with a live preview, or shows an info page if there is none;
 * the placement can then be dragged, rotated, mirrored or scaled. Deactivation commits a pending
 * placement as one undo step, while a discarded one leaves no trace. ToolHarness plays the
 * surrounding application: tests read the preview from its shown map and the result from its
 * committed map and undo texts. The clipboard outlives a single test, so it is set or cleared
 * before the tool is activated.
 */
#include "testmain.h"

#include "../toolstestsupport.h"
#include "tools/clipboard/normalmapclipboarddata.h"
#include "tools/clipboard/painttoolcopy.h"
#include "tools/clipboard/painttoolpaste.h"
#include "widgets/gaction.h"
#include "widgets/gintedit.h"

#include <QClipboard>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

using testsupport::patternedMap;
using testsupport::ToolHarness;

namespace {

// A snippet whose every pixel differs from its neighbours, so any misplacement shows.
AngleImage snippetNormals(int w, int h)
{
    // The first slope depends only on x and the second only on y, so a value names its pixel: (2,
    // 1) holds (288, -272). None of them is flat, which lets changedPixels() count pasted pixels
    // on a flat map.
    AngleImage normals(w, h, AnglePixel());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            normals.setPixel(x, y, AnglePixel(qint16(256 + 16 * x), qint16(-256 - 16 * y)));
    return normals;
}

void putOnClipboard(const AngleImage& normals, const FloatImage& mask, const QPoint& position)
{
    // Replaces whatever an earlier test left behind; the clipboard becomes the owner of the data.
    QGuiApplication::clipboard()->setMimeData(NormalMapClipboardData(normals, mask, position).mimeData());
}

QImage sprite(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // Fully opaque, so a copy from this sprite is limited by the selection alone.
    image.fill(0xff808080);
    return image;
}

} // namespace

class TestPaintToolPaste : public QObject
{
    Q_OBJECT

private slots:
    void emptyClipboardShowsTheInfoPage()
    {
        QGuiApplication::clipboard()->clear();
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()), sprite(8, 8));
        harness.activate();
        QVERIFY(tool.showsInfoPage());
        QVERIFY(!tool.isPlacing());
        QVERIFY(static_cast<QGraphicsRectItem*>(tool.toolGraphicsItem())->rect().isEmpty());
        QCOMPARE(harness.previews, 0);
        // Deactivation normally commits, but without a placement it must not add an undo step.
        tool.deactivate();
        QVERIFY(harness.undoTexts.isEmpty());
    }

    void leavingTheApplicationEndsTheToolWithoutSnippet()
    {
        QGuiApplication::clipboard()->clear();
        PaintToolPaste tool;
        QSignalSpy deactivate(&tool, &PaintTool::deactivateTool);
        tool.action()->setChecked(true);
        // The tool is activated without the harness, and nothing here answers its requests with
        // deactivate(), so it stays active and the count can go on to 2.
        tool.activate(QImage(), AngleImage(8, 8, AnglePixel()), FloatImage());
        QWidget dialog;
        emit qApp->focusChanged(nullptr, &dialog); // another, non-main window
        QCOMPARE(deactivate.size(), 0);
        // A null new focus widget means that no widget of the application has the focus any more.
        // That ends the tool, as does a switch to another main window, while a dialog does not.
        emit qApp->focusChanged(&dialog, nullptr);
        QCOMPARE(deactivate.size(), 1);
        QMainWindow other;
        emit qApp->focusChanged(nullptr, &other);
        QCOMPARE(deactivate.size(), 2);
    }

    void placedAtItsPositionOrAtTheOrigin_data()
    {
        QTest::addColumn<QPoint>("remembered");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("inside") << QPoint(5, 7) << QPoint(5, 7);
        // The map is 20 x 20, so 19 is the last valid coordinate. If one coordinate is out of
        // range both are reset: (20, 3) becomes (0, 0) and not (0, 3).
        QTest::newRow("x on the right edge") << QPoint(20, 3) << QPoint(0, 0);
        QTest::newRow("y on the bottom edge") << QPoint(3, 20) << QPoint(0, 0);
        QTest::newRow("beyond") << QPoint(25, 30) << QPoint(0, 0);
        QTest::newRow("before the map") << QPoint(-4, 2) << QPoint(0, 0);
        QTest::newRow("last pixel") << QPoint(19, 19) << QPoint(19, 19);
    }
    void placedAtItsPositionOrAtTheOrigin()
    {
        QFETCH(QPoint, remembered);
        QFETCH(QPoint, placed);
        putOnClipboard(snippetNormals(3, 2), FloatImage(3, 2, 1.0f), remembered);
        PaintToolPaste tool;
        const AngleImage map(20, 20, AnglePixel());
        ToolHarness harness(&tool, map, sprite(20, 20));
        harness.activate();
        QVERIFY(tool.isPlacing());
        QVERIFY(!tool.showsInfoPage());
        QCOMPARE(tool.targetPos(), placed);
        // The frame item and targetPos() describe the same place and have to agree from the start.
        QCOMPARE(tool.toolGraphicsItem()->pos(), QPointF(placed));
        QCOMPARE(static_cast<QGraphicsRectItem*>(tool.toolGraphicsItem())->rect(), QRectF(0, 0, 3, 2));
        QCOMPARE(harness.lastArea, QRect());
        QCOMPARE(harness.shown.pixel(placed.x(), placed.y()), snippetNormals(3, 2).pixel(0, 0));
        // At (19, 19) the far corner of the snippet would fall on (21, 20), outside the map, so it
        // is compared only where it fits.
        if (placed.x() + 2 < 20)
            QCOMPARE(harness.shown.pixel(placed.x() + 2, placed.y() + 1), snippetNormals(3, 2).pixel(2, 1));
    }

    void partOutsideTheMapIsCutOff()
    {
        putOnClipboard(snippetNormals(6, 6), FloatImage(6, 6, 1.0f), QPoint(17, 18));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(20, 20, AnglePixel()), sprite(20, 20));
        harness.activate();
        tool.action()->trigger(); // pasting again commits this placement
        QCOMPARE(harness.committed.size(), QSize(20, 20));
        // From (17, 18) on, columns 17 to 19 and rows 18 and 19 are inside the map, so 6 of the 36
        // snippet pixels arrive. The map keeps its size.
        QCOMPARE(testsupport::changedPixels(harness.committed, AngleImage(20, 20, AnglePixel())), 3 * 2);
        QCOMPARE(harness.committed.pixel(19, 19), snippetNormals(6, 6).pixel(2, 1));
    }

    void maskWeightsTheSnippet()
    {
        FloatImage mask(2, 1, 0.0f);
        mask.setPixel(1, 0, 1.0f);
        putOnClipboard(snippetNormals(2, 1), mask, QPoint(1, 1));
        PaintToolPaste tool;
        const AngleImage map = patternedMap(4, 4);
        ToolHarness harness(&tool, map, sprite(4, 4));
        harness.activate();
        // Weight 0 leaves the map's own pixel in place; weight 1 at the neighbour replaces it
        // completely.
        QCOMPARE(harness.shown.pixel(1, 1), map.pixel(1, 1));
        QCOMPARE(harness.shown.pixel(2, 1), snippetNormals(2, 1).pixel(1, 0));
    }

    void rotatingKeepsTheCentre()
    {
        putOnClipboard(snippetNormals(10, 4), FloatImage(10, 4, 1.0f), QPoint(20, 20));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(40, 40, AnglePixel()), sprite(40, 40));
        harness.activate();
        tool.settingsWidget()->findChild<QToolButton*>(QStringLiteral("RotateRight"))->click();
        QCOMPARE(tool.pasteNormals().size(), QSize(4, 10));
        // The 10 x 4 snippet at (20, 20) has its centre at (25, 22). Turned to 4 x 10, its corner
        // lies 2 to the left and 5 above that, at (23, 17).
        QCOMPARE(tool.targetPos(), QPoint(23, 17));
        QCOMPARE(tool.toolGraphicsItem()->pos(), QPointF(23, 17));
        QCOMPARE(static_cast<QGraphicsRectItem*>(tool.toolGraphicsItem())->rect(), QRectF(0, 0, 4, 10));
        QCOMPARE(tool.pasteNormals(), snippetNormals(10, 4).rotated(90));
        QCOMPARE(harness.shown.pixel(23, 17), snippetNormals(10, 4).rotated(90).pixel(0, 0));
        tool.settingsWidget()->findChild<QToolButton*>(QStringLiteral("RotateLeft"))->click();
        // The difference of the sides is even, so no rounding occurs and turning back restores
        // position and pixels exactly.
        QCOMPARE(tool.targetPos(), QPoint(20, 20));
        QCOMPARE(tool.pasteNormals(), snippetNormals(10, 4));
    }

    void mirroringStaysInPlace_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("direction");
        // The direction travels through the test table as an int and is cast back to Direction in
        // the test.
        QTest::newRow("vertical") << "MirrorVertical" << int(Direction::Vertical);
        QTest::newRow("horizontal") << "MirrorHorizontal" << int(Direction::Horizontal);
    }
    void mirroringStaysInPlace()
    {
        QFETCH(QString, button);
        QFETCH(int, direction);
        putOnClipboard(snippetNormals(3, 2), FloatImage(3, 2, 1.0f), QPoint(4, 4));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(10, 10, AnglePixel()), sprite(10, 10));
        harness.activate();
        tool.settingsWidget()->findChild<QToolButton*>(button)->click();
        QCOMPARE(tool.pasteNormals(), snippetNormals(3, 2).mirrored(Direction(direction)));
        // Mirroring does not change the size, so the corner can stay where it is.
        QCOMPARE(tool.targetPos(), QPoint(4, 4));
        QCOMPARE(harness.shown.pixel(4, 4), snippetNormals(3, 2).mirrored(Direction(direction)).pixel(0, 0));
    }

    void scalingStartsFromTheClipboardImages()
    {
        putOnClipboard(snippetNormals(10, 4), FloatImage(10, 4, 1.0f), QPoint(10, 10));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(40, 40, AnglePixel()), sprite(40, 40));
        harness.activate();
        tool.scale(50);
        QCOMPARE(tool.pasteNormals().size(), QSize(5, 2));
        QCOMPARE(tool.pasteMask().size(), QSize(5, 2));
        QCOMPARE(tool.targetPos(), QPoint(13, 11)); // 10 + 2.5 and 10 + 1, to whole pixels
        tool.scale(200);
        // 200 % is taken from the 10 x 4 original. Scaling the current 5 x 2 images would give 10
        // x 4 here.
        QCOMPARE(tool.pasteNormals().size(), QSize(20, 8));
        tool.scale(100);
        // Exact equality holds only because scaling does not build on the reduced images, which
        // have lost pixels.
        QCOMPARE(tool.pasteNormals(), snippetNormals(10, 4));
        QCOMPARE(tool.pasteMask(), FloatImage(10, 4, 1.0f));
        QCOMPARE(static_cast<QGraphicsRectItem*>(tool.toolGraphicsItem())->rect(), QRectF(0, 0, 10, 4));
        // A new activation starts at 100 %.
        tool.scaleEdit()->setValue(150);
        // The scale belongs to one placement. The next activation reads the clipboard afresh, so a
        // leftover 150 in the edit would not match the images.
        tool.deactivate();
        harness.activate();
        QCOMPARE(tool.scaleEdit()->value(), 100);
    }

    void applyCommitsOnceAndEscapeDiscards()
    {
        putOnClipboard(snippetNormals(3, 2), FloatImage(3, 2, 1.0f), QPoint(1, 1));
        PaintToolPaste tool;
        QSignalSpy deactivate(&tool, &PaintTool::deactivateTool);
        const AngleImage map(8, 8, AnglePixel());
        ToolHarness harness(&tool, map, sprite(8, 8));
        harness.activate();
        // Escape drops the placement and asks to be deactivated; the deactivate() call that
        // follows must then find nothing to commit.
        tool.keyPress(Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(deactivate.size(), 1);
        tool.deactivate();
        QVERIFY(harness.undoTexts.isEmpty());

        harness.shown = map;
        harness.activate();
        tool.settingsWidget()->findChild<QPushButton*>(QStringLiteral("Apply"))->click();
        QCOMPARE(deactivate.size(), 2);
        tool.deactivate(); // what the sidebar does on the request
        QCOMPARE(harness.undoTexts, QStringList{"Paste"});
        QCOMPARE(harness.committed.pixel(1, 1), snippetNormals(3, 2).pixel(0, 0));
        QVERIFY(!tool.isPlacing());
        // A repeated deactivate() must not commit the finished placement a second time.
        tool.deactivate();
        QCOMPARE(harness.undoTexts.size(), 1);
    }

    void discardKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("discards");
        // Escape discards even with Shift held, Delete does not when Shift is held, and Backspace
        // needs Ctrl.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << true;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
    }
    void discardKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, discards);
        putOnClipboard(snippetNormals(3, 2), FloatImage(3, 2, 1.0f), QPoint(1, 1));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()), sprite(8, 8));
        harness.activate();
        tool.keyPress(key, Qt::KeyboardModifiers(modifiers));
        // The key takes effect at once, so the placement is checked without calling deactivate()
        // first.
        QCOMPARE(tool.isPlacing(), !discards);
    }

    void pastingAgainCommitsAndStartsAnew()
    {
        putOnClipboard(snippetNormals(3, 2), FloatImage(3, 2, 1.0f), QPoint(1, 1));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(8, 8, AnglePixel()), sprite(8, 8));
        harness.activate();
        tool.action()->trigger();
        QCOMPARE(harness.undoTexts, QStringList{"Paste"});
        QVERIFY(tool.isPlacing());
        // The new placement starts from the clipboard position again.
        QCOMPARE(tool.targetPos(), QPoint(1, 1));
        tool.deactivate();
        // The second placement puts the same pixels in the same place and still gets an undo step
        // of its own.
        QCOMPARE(harness.undoTexts, (QStringList{"Paste", "Paste"}));
    }

    void draggingTheFrameMovesTheSnippet()
    {
        putOnClipboard(snippetNormals(3, 2), FloatImage(3, 2, 1.0f), QPoint(1, 1));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(10, 10, AnglePixel()), sprite(10, 10));
        QGraphicsScene scene;
        scene.addItem(tool.toolGraphicsItem());
        harness.activate();
        // Activation has already produced previews, so the count is taken here to show that the
        // move adds more.
        const int previews = harness.previews;
        // Moving the item stands in for a mouse drag. The position is rounded to whole pixels: 4.4
        // becomes 4 and 5.6 becomes 6.
        tool.toolGraphicsItem()->setPos(4.4, 5.6);
        QCOMPARE(tool.targetPos(), QPoint(4, 6));
        QVERIFY(harness.previews > previews);
        tool.deactivate();
        QCOMPARE(harness.committed.pixel(4, 6), snippetNormals(3, 2).pixel(0, 0));
        // The starting place was shown in the preview only, so nothing of it may remain in the
        // committed map.
        QCOMPARE(harness.committed.pixel(1, 1), AnglePixel());
        // A QGraphicsScene deletes the items it still holds, and this scene is destroyed before
        // the tool because it was declared later. Taking the frame out avoids a double deletion.
        scene.removeItem(tool.toolGraphicsItem()); // the tool owns its frame
    }

    void changeWhilePlacingIsNotRevertedByTheCommit()
    {
        putOnClipboard(snippetNormals(2, 2), FloatImage(2, 2, 1.0f), QPoint(0, 0));
        PaintToolPaste tool;
        ToolHarness harness(&tool, AngleImage(6, 6, AnglePixel()), sprite(6, 6));
        harness.activate();
        // Another change of the document (an undo, another window) while placing.
        const AngleImage changed = patternedMap(6, 6);
        harness.committed = changed;
        harness.shown = changed;
        // The tool has to take the changed map as its new base. If it committed on the one from
        // its activation, the other change would be lost.
        tool.updateNormalMap(changed);
        tool.deactivate();
        QCOMPARE(harness.undoTexts, QStringList{"Paste"});
        // (5, 5) lies outside the 2 x 2 snippet and must show the other change, while (1, 1) lies
        // inside and must show the snippet.
        QCOMPARE(harness.committed.pixel(5, 5), changed.pixel(5, 5));
        QCOMPARE(harness.committed.pixel(1, 1), snippetNormals(2, 2).pixel(1, 1));
    }

    void anotherSpriteAbandonsThePlacement()
    {
        putOnClipboard(snippetNormals(2, 2), FloatImage(2, 2, 1.0f), QPoint(0, 0));
        PaintToolPaste tool;
        QSignalSpy deactivate(&tool, &PaintTool::deactivateTool);
        ToolHarness harness(&tool, AngleImage(6, 6, AnglePixel()), sprite(6, 6));
        harness.activate();
        tool.updateNormalMap(AngleImage(9, 9, AnglePixel())); // another size: ignored
        // The new sprite of another size makes the tool request its end, and the placement is
        // dropped instead of being committed on deactivation.
        tool.updateTexture(sprite(9, 9));
        QCOMPARE(deactivate.size(), 1);
        tool.deactivate();
        QVERIFY(harness.undoTexts.isEmpty());
    }

    void copyInOneWindowPasteInAnother()
    {
        // Two windows are two sets of tools sharing the system clipboard.
        PaintToolCopy copy;
        const AngleImage source = patternedMap(12, 12);
        FloatImage selection(12, 12, 0.0f);
        // Selects columns 2 to 5 and rows 3 to 5, which is 12 pixels with their corner at (2, 3).
        for (int y = 3; y < 6; ++y)
            for (int x = 2; x < 6; ++x)
                selection.setPixel(x, y, 1.0f);
        copy.activate(sprite(12, 12), source, selection);

        PaintToolPaste paste;
        ToolHarness harness(&paste, AngleImage(16, 16, AnglePixel()), sprite(16, 16));
        harness.activate();
        // The position travels with the snippet, so it lands at the same coordinates although the
        // target map has another size.
        QCOMPARE(paste.targetPos(), QPoint(2, 3));
        paste.deactivate();
        QCOMPARE(testsupport::changedPixels(harness.committed, AngleImage(16, 16, AnglePixel())), 12);
        for (int y = 3; y < 6; ++y)
            for (int x = 2; x < 6; ++x)
                QCOMPARE(harness.committed.pixel(x, y), source.pixel(x, y));
    }

    void identityAndPanel()
    {
        PaintToolPaste tool;
        QCOMPARE(tool.action()->iconText(), QStringLiteral("Paste"));
        QCOMPARE(tool.action()->text(), QStringLiteral("Paste normal map"));
        QCOMPARE(tool.action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
        QCOMPARE(tool.preferredDisplayMode(), 1);
        // These object names are how the other tests find the buttons, so renaming one in the
        // panel breaks their findChild() calls, which would return null.
        for (const char* name : {"RotateLeft", "RotateRight", "MirrorVertical", "MirrorHorizontal"})
            QVERIFY(tool.settingsWidget()->findChild<QToolButton*>(QString::fromLatin1(name)));
        QVERIFY(tool.settingsWidget()->findChild<GIntEdit*>(QStringLiteral("Scale")));
        QVERIFY(tool.settingsWidget()->findChild<QPushButton*>(QStringLiteral("Cancel")));
        auto* item = static_cast<QGraphicsRectItem*>(tool.toolGraphicsItem());
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        QCOMPARE(item->pen().color(), QColor(Qt::yellow));
    }
};

LUMARETTO_TEST_MAIN(TestPaintToolPaste)
#include "tst_painttoolpaste.moc"
