/*
 * Checks how a PixelSelectionModel keeps one body's pixel mask and changes it through the
 * project's undo stack. setSelection() pushes a step, and applying or undoing it emits
 * selectionChanged with a body and its mask; the tests read the order and content of these signals
 * with a spy. Steps may merge, must not mark the document as modified, and must not keep a
 * destroyed body in the model.
 */
#include "testmain.h"

#include "project/body.h"
#include "project/pixelselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"

#include <QSignalSpy>

class TestPixelSelectionModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void movingToAnotherBodyClearsThePrevious();
    void emptyMaskLeavesNoBodyWithSelection();
    void mergeableRunsFormOneStep();
    void selectionCommandsDoNotModifyTheDocument();
    void setProjectClearsSilently();
    void destroyedBodyIsDropped();

private:
    Body* addBody(const QString& path);
    // A uniform mask, so the single value is enough to tell which selection is set.
    static FloatImage mask(float value) { return FloatImage(4, 3, value); }

    Project* mProject = nullptr;
    PixelSelectionModel* mModel = nullptr;
};

void TestPixelSelectionModel::init()
{
    // Lets the spies store the mask argument of selectionChanged, which is read back later with
    // value<FloatImage>().
    qRegisterMetaType<FloatImage>();
    mProject = new Project;
    mModel = new PixelSelectionModel;
    mModel->setProject(mProject);
}

void TestPixelSelectionModel::cleanup()
{
    // The model goes first, as it was given the project and its undo stack to work with.
    delete mModel;
    delete mProject;
}

// Adds the body without undo, so the counts in the tests cover selection steps alone. It has a
// file name but no loaded image.
Body* TestPixelSelectionModel::addBody(const QString& path)
{
    auto* body = new Body(mProject);
    body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    mProject->bodies()->addWithoutUndo(body);
    return body;
}

void TestPixelSelectionModel::movingToAnotherBodyClearsThePrevious()
{
    Body* a = addBody("/a.png");
    Body* b = addBody("/b.png");
    mModel->setSelection(a, mask(1.0f), "select all pixels", false);
    QSignalSpy spy(mModel, &PixelSelectionModel::selectionChanged);
    mModel->setSelection(b, mask(0.5f), "select all pixels", false);
    // One call gives two signals in a fixed order: first the old body with an empty mask, then the
    // new body with its own. A listener never sees two selected bodies at once.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).value<Body*>(), a);
    QVERIFY(spy.at(0).at(1).value<FloatImage>().isEmpty());
    QCOMPARE(spy.at(1).at(0).value<Body*>(), b);
    QCOMPARE(spy.at(1).at(1).value<FloatImage>(), mask(0.5f));
    QCOMPARE(mModel->selection(a), FloatImage());
    QCOMPARE(mModel->selection(b), mask(0.5f));

    spy.clear();
    mProject->undoStack()->undo();
    // Undo mirrors this: the second body is emptied before the first gets its full mask back.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).value<Body*>(), b);
    QVERIFY(spy.at(0).at(1).value<FloatImage>().isEmpty());
    QCOMPARE(spy.at(1).at(0).value<Body*>(), a);
    QCOMPARE(spy.at(1).at(1).value<FloatImage>(), mask(1.0f));
}

void TestPixelSelectionModel::emptyMaskLeavesNoBodyWithSelection()
{
    Body* a = addBody("/a.png");
    mModel->setSelection(a, mask(1.0f), "select all pixels", false);
    QCOMPARE(mModel->bodiesWithSelection(), QList<Body*>{a});
    QSignalSpy spy(mModel, &PixelSelectionModel::selectionChanged);
    mModel->setSelection(a, FloatImage(), "clear pixel selection", false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Body*>(), a);
    QVERIFY(spy.at(0).at(1).value<FloatImage>().isEmpty());
    QVERIFY(mModel->bodiesWithSelection().isEmpty());
    // The same pair again changes nothing.
    mModel->setSelection(a, FloatImage(), "clear pixel selection", false);
    QCOMPARE(mProject->undoStack()->count(), 2);
}

void TestPixelSelectionModel::mergeableRunsFormOneStep()
{
    Body* a = addBody("/a.png");
    mModel->setSelection(a, mask(0.25f), "lasso", true);
    mModel->setSelection(a, mask(0.5f), "lasso", true);
    mModel->setSelection(a, mask(0.75f), "lasso", true);
    // Three calls with the same text and the merge flag form one step. The next call does not
    // merge, so two undos lead back to no selection, past the masks 0.5 and 0.25.
    QCOMPARE(mProject->undoStack()->count(), 1);
    mModel->setSelection(a, mask(1.0f), "select all pixels", false);
    QCOMPARE(mProject->undoStack()->count(), 2);
    mProject->undoStack()->undo();
    mProject->undoStack()->undo();
    QVERIFY(mModel->bodiesWithSelection().isEmpty());
}

void TestPixelSelectionModel::selectionCommandsDoNotModifyTheDocument()
{
    Body* a = addBody("/a.png");
    mProject->undoStack()->setClean();
    for (const char* text : {"select all pixels", "invert pixel selection", "clear pixel selection"})
        mModel->setSelection(a, mask(float(qstrlen(text))), QString::fromLatin1(text), false);
    QCOMPARE(mProject->undoStack()->count(), 3);
    // Three steps lie above the clean mark, and still the stack must report clean, or selecting
    // pixels would ask the user to save.
    QVERIFY(mProject->undoStack()->isClean());
}

void TestPixelSelectionModel::setProjectClearsSilently()
{
    Body* a = addBody("/a.png");
    mModel->setSelection(a, mask(1.0f), "select all pixels", false);
    QSignalSpy spy(mModel, &PixelSelectionModel::selectionChanged);
    // Setting the same project again still clears the selection. It sends no signal and leaves the
    // existing undo step where it is.
    mModel->setProject(mProject);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(mProject->undoStack()->count(), 1);
    QVERIFY(mModel->bodiesWithSelection().isEmpty());

    mModel->setProject(nullptr);
    // Without a project there is no undo stack to push to, so the call must do nothing and not
    // select directly.
    mModel->setSelection(a, mask(1.0f), "select all pixels", false);
    QVERIFY(mModel->bodiesWithSelection().isEmpty());
}

void TestPixelSelectionModel::destroyedBodyIsDropped()
{
    Body* a = addBody("/a.png");
    mModel->setSelection(a, mask(1.0f), "select all pixels", false);
    mProject->bodies()->remove(a, "remove body");
    // Still alive inside the removal step.
    QCOMPARE(mModel->bodiesWithSelection(), QList<Body*>{a});
    // Clearing the history destroys the body; the model must let go of it.
    mProject->undoStack()->clear();
    QVERIFY(mModel->bodiesWithSelection().isEmpty());
    QCOMPARE(mModel->body(), nullptr);
    Body* b = addBody("/b.png");
    QSignalSpy spy(mModel, &PixelSelectionModel::selectionChanged);
    mModel->setSelection(b, mask(1.0f), "select all pixels", false);
    // One signal, not two as when moving between living bodies: there is no previous body left to
    // be emptied.
    QCOMPARE(spy.count(), 1);
}

LUMARETTO_TEST_CORE_MAIN(TestPixelSelectionModel)
#include "tst_pixelselectionmodel.moc"
