/*
 * Runs brush strokes against a real Project, Body and NormalMapProcessor and checks the painted
 * map and the undo stack. The tool emits previews, the processor holds them, and a commit copies
 * them to the body as one undo step. The body then announces the change, and the observer passes
 * the new map back to the tool. The tool has to tell the echo of its own commit from a change made
 * by undo, since only the former lets a Shift+click continue the stroke.
 */
#include "testmain.h"
#include "toolstestsupport.h"

#include "project/body.h"
#include "project/normalmapprocessor.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/notification/observer.h"
#include "properties/undo/gundostack.h"
#include "tools/painttooleraser.h"
#include "tools/painttoolheightbrush.h"
#include "tools/painttoolicons.h"

#include <memory>

namespace {

// The editor's part of the stroke road, on the real document: previews go to the
// body's normal-map processor, a commit writes the body's painted map as one undo
// step, and the change notification hands the new map back to the tool.
class DocumentRoad : public QObject, public Observer
{
public:
    DocumentRoad(PaintTool* tool, const AngleImage& map) : mTool(tool)
    {
        // The map is set and the body added without undo, so the undo stack starts empty and the
        // tests can count steps from zero.
        body = new Body(&project);
        body->sprite()->setLoadedImage(QImage(map.width(), map.height(), QImage::Format_ARGB32));
        body->paintedNormalMap()->setImageWithoutUndoAndAnnounceChange(map);
        project.bodies()->addWithoutUndo(body);
        processor = std::make_unique<NormalMapProcessor>(body, false, false);
        // Lets the initial processing finish before the tool can send previews.
        processor->waitForCompletion();
        // Registered only after the starting map is set, so that announcements counts later
        // changes and not the setup.
        body->paintedNormalMap()->registerObserver(this);
        connect(tool, &PaintTool::temporaryNormalMapChanged, this,
                [this](const AngleImage& preview, const QRect& area) { processor->setTemporaryNormalMap(preview, area); });
        connect(tool, &PaintTool::commitNormalMap, this,
                [this](const QString& text) { processor->copyTemporaryNormalMapToBody(text); });
        // Comes last, when both signals are connected, so nothing the tool emits from its
        // activation on is lost.
        tool->activate(body->sprite()->image(), body->paintedNormalMap()->image(), FloatImage());
    }
    // Unregisters while the body still exists: the destructor body runs before the members, and
    // with them the project, are destroyed.
    ~DocumentRoad() override { body->paintedNormalMap()->unregister(this); }

    // Called for a commit as well as for undo and redo. The tool gets the new map in the same way
    // each time and must work out for itself whether the change was its own.
    void observedObjectChanged(const Observable*) override
    {
        ++announcements;
        mTool->updateNormalMap(body->paintedNormalMap()->image());
    }

    // Returns a copy, so a map kept by a test does not change with later strokes or undo.
    AngleImage painted() { return body->paintedNormalMap()->image(); }
    GUndoStack* undoStack() { return project.undoStack(); }

    // Declared before the processor, because members are destroyed in reverse order and the
    // processor works on a body in this project.
    Project project;
    Body* body = nullptr;
    std::unique_ptr<NormalMapProcessor> processor;
    int announcements = 0;

private:
    PaintTool* mTool;
};

// Sends a whole stroke at full pressure. The list must not be empty; a single point gives a press
// and a release, which is a dab. The release reports no button, as Qt does once the last button is
// up.
void stroke(PaintTool& tool, const QList<QPointF>& points, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    tool.mousePress(points.first(), 1.0f, Qt::LeftButton, modifiers);
    for (qsizetype i = 1; i < points.size(); ++i)
        tool.mouseMove(points.at(i), 1.0f, Qt::LeftButton, modifiers);
    tool.mouseRelease(points.last(), 1.0f, Qt::NoButton, modifiers);
}

} // namespace

class TestPaintToolBrushBased : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PaintToolIcons::registerResources(); }
    void strokeIsOneUndoStepOfTheBody();
    void shiftClickContinuesAsOneNewStep();
    void undoEndsTheContinuation();
    void eraseAllThroughTheDocument();
};

void TestPaintToolBrushBased::strokeIsOneUndoStepOfTheBody()
{
    PaintToolHeightBrush tool;
    const AngleImage original = testsupport::patternedMap(64, 64);
    DocumentRoad road(&tool, original);
    stroke(tool, {QPointF(10.5, 10.5), QPointF(30.5, 20.5), QPointF(50.5, 50.5)});

    QCOMPARE(road.undoStack()->count(), 1);
    QCOMPARE(road.undoStack()->text(0), QStringLiteral("Height"));
    const AngleImage painted = road.painted();
    QVERIFY(painted != original);
    // The commit came back to the tool before the commit returned.
    QVERIFY(road.announcements >= 1);
    // The announcement of the tool's own commit must not count as a foreign change, or Shift+click
    // could never continue a stroke.
    QVERIFY(tool.canContinueStroke());

    // The same stroke drawn with the editor stand-in gives the same bits.
    PaintToolHeightBrush reference;
    testsupport::ToolHarness harness(&reference, original);
    harness.activate();
    harness.stroke({QPointF(10.5, 10.5), QPointF(30.5, 20.5), QPointF(50.5, 50.5)});
    QCOMPARE(painted, harness.committed);

    road.undoStack()->undo();
    QCOMPARE(road.painted(), original);
    road.undoStack()->redo();
    QCOMPARE(road.painted(), painted);
}

void TestPaintToolBrushBased::shiftClickContinuesAsOneNewStep()
{
    PaintToolHeightBrush tool;
    const AngleImage original = testsupport::patternedMap(64, 64);
    DocumentRoad road(&tool, original);
    stroke(tool, {QPointF(12.5, 12.5)});
    const AngleImage first = road.painted();
    // The continuation is drawn over the map from before the first click. Drawn over the first dab
    // instead, it would add that dab's height twice and differ from the single stroke below.
    stroke(tool, {QPointF(50.5, 40.5)}, Qt::ShiftModifier);
    QCOMPARE(road.undoStack()->count(), 2);

    PaintToolHeightBrush reference;
    DocumentRoad line(&reference, original);
    stroke(reference, {QPointF(12.5, 12.5), QPointF(50.5, 40.5)});
    QCOMPARE(road.painted(), line.painted());

    road.undoStack()->undo();
    QCOMPARE(road.painted(), first);
}

void TestPaintToolBrushBased::undoEndsTheContinuation()
{
    PaintToolHeightBrush tool;
    const AngleImage original(64, 64, AnglePixel());
    DocumentRoad road(&tool, original);
    stroke(tool, {QPointF(12.5, 12.5)});
    stroke(tool, {QPointF(40.5, 12.5)});
    // The undo reaches the tool as a map it did not commit, and that ends the continuation.
    road.undoStack()->undo();
    QVERIFY(!tool.canContinueStroke());
    // A dab, not a line from the undone stroke's point.
    stroke(tool, {QPointF(40.5, 50.5)}, Qt::ShiftModifier);
    // Two strokes, one undone, one new: the new step replaces the undone one on the stack, so the
    // count is 2 and not 3.
    QCOMPARE(road.undoStack()->count(), 2);
    PaintToolHeightBrush reference;
    DocumentRoad dabs(&reference, original);
    stroke(reference, {QPointF(12.5, 12.5)});
    stroke(reference, {QPointF(40.5, 50.5)});
    QCOMPARE(road.painted(), dabs.painted());
}

void TestPaintToolBrushBased::eraseAllThroughTheDocument()
{
    PaintToolEraser tool;
    const AngleImage original = testsupport::patternedMap(64, 64);
    DocumentRoad road(&tool, original);
    // Works without a stroke, since DocumentRoad has already activated the tool with the map.
    tool.eraseAll();
    // Reads the topmost step, wherever it stands on the stack.
    QCOMPARE(road.undoStack()->text(road.undoStack()->count() - 1), QStringLiteral("Erase all"));
    QCOMPARE(road.painted(), AngleImage(64, 64, AnglePixel()));
    road.undoStack()->undo();
    QCOMPARE(road.painted(), original);
}

LUMARETTO_TEST_MAIN(TestPaintToolBrushBased)
#include "tst_painttoolbrushbased.moc"
