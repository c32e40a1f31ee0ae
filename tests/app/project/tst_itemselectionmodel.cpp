#include "testhelpers.h"
#include "testmain.h"

#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"

#include <QSignalSpy>

class TestItemSelectionModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sameSetPushesOnce();
    void consecutiveChangesMergeIntoOneStep();
    void signalOnlyWhenBodiesChange();
    void bodiesComeInListOrder();
    void deselectAndSelectAll();
    void setProjectClearsSilently();
    void selectionLeavesTheStackClean();
    void validSelection();

private:
    Body* addBody(const QString& path);

    Project* mProject = nullptr;
    ItemSelectionModel* mModel = nullptr;
};

void TestItemSelectionModel::init()
{
    mProject = new Project;
    mModel = new ItemSelectionModel;
    mModel->setProject(mProject);
}

void TestItemSelectionModel::cleanup()
{
    delete mModel;
    delete mProject;
}

Body* TestItemSelectionModel::addBody(const QString& path)
{
    auto* body = new Body(mProject);
    body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    mProject->bodies()->addWithoutUndo(body);
    return body;
}

void TestItemSelectionModel::sameSetPushesOnce()
{
    Body* a = addBody("/a.png");
    mModel->setSelectedProperties({a});
    mModel->setSelectedProperties({a});
    QCOMPARE(mProject->undoStack()->count(), 1);
    QCOMPARE(mProject->undoStack()->text(0), QStringLiteral("selection changed"));
}

void TestItemSelectionModel::consecutiveChangesMergeIntoOneStep()
{
    Body* a = addBody("/a.png");
    Body* b = addBody("/b.png");
    Body* c = addBody("/c.png");
    mModel->setSelectedProperties({a});
    mModel->setSelectedProperties({b});
    mModel->setSelectedProperties({b, c});
    QCOMPARE(mProject->undoStack()->count(), 1);
    mProject->undoStack()->undo();
    QVERIFY(mModel->selectedProperties<Property>().isEmpty());
    mProject->undoStack()->redo();
    QCOMPARE(mModel->selectedProperties<Body>(), (QList<Body*>{b, c}));
}

void TestItemSelectionModel::signalOnlyWhenBodiesChange()
{
    Body* a = addBody("/a.png");
    QSignalSpy spy(mModel, &ItemSelectionModel::bodySelectionChanged);
    mModel->setSelectedProperties({a});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QList<Body*>>(), QList<Body*>());
    QCOMPARE(spy.at(0).at(1).value<QList<Body*>>(), QList<Body*>{a});
    // A property that is not a body changes the set but not the bodies.
    mModel->setSelectedProperties({a, a->name()});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(mModel->selectedProperties<Property>().size(), 2);
    mProject->undoStack()->undo();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<QList<Body*>>(), QList<Body*>{a});
}

void TestItemSelectionModel::bodiesComeInListOrder()
{
    // Added out of order; the list sorts them by path.
    QList<Body*> added;
    for (const char* name : {"/q.png", "/c.png", "/x.png", "/a.png", "/m.png", "/B.png"})
        added.append(addBody(QString::fromLatin1(name)));
    QSet<Property*> all;
    for (Body* body : added)
        all.insert(body);
    mModel->setSelectedProperties(all);
    QList<Body*> expected;
    for (int i = 0; i < mProject->bodies()->count(); ++i)
        expected.append(mProject->bodies()->at(i));
    QCOMPARE(mModel->selectedProperties<Body>(), expected);
    QCOMPARE(mModel->selectedProperties<Body>().first()->sortName(), QStringLiteral("/B.png"));
}

void TestItemSelectionModel::deselectAndSelectAll()
{
    Body* a = addBody("/a.png");
    Body* b = addBody("/b.png");
    mModel->selectAll();
    QCOMPARE(mModel->selectedProperties<Body>(), (QList<Body*>{a, b}));
    mModel->deselectProperties({a, nullptr});
    QCOMPARE(mModel->selectedProperties<Body>(), QList<Body*>{b});
}

void TestItemSelectionModel::setProjectClearsSilently()
{
    Body* a = addBody("/a.png");
    mModel->setSelectedProperties({a});
    const int steps = mProject->undoStack()->count();
    QSignalSpy spy(mModel, &ItemSelectionModel::bodySelectionChanged);
    mModel->setProject(mProject);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(mProject->undoStack()->count(), steps);
    QVERIFY(mModel->selectedProperties<Property>().isEmpty());

    // Without a project nothing is pushed.
    mModel->setProject(nullptr);
    mModel->setSelectedProperties({a});
    QVERIFY(mModel->selectedProperties<Property>().isEmpty());
}

void TestItemSelectionModel::selectionLeavesTheStackClean()
{
    Body* a = addBody("/a.png");
    mProject->undoStack()->setClean();
    mModel->setSelectedProperties({a});
    QVERIFY(!mProject->undoStack()->QUndoStack::isClean());
    QVERIFY(mProject->undoStack()->isClean());
}

void TestItemSelectionModel::validSelection()
{
    Body* a = addBody("/a.png");
    Body stranger(mProject);
    QVERIFY(mModel->isValidSelection({}));
    QVERIFY(mModel->isValidSelection({a, a->sprite()}));
    bool valid = true;
    const QStringList log = testsupport::captureLog("SelectionModel", [&] {
        valid = mModel->isValidSelection({a, &stranger});
    });
    QVERIFY(!valid);
    QCOMPARE(log, QStringList{QStringLiteral("Selected property is not part of current project")});
}

LUMARETTO_TEST_CORE_MAIN(TestItemSelectionModel)
#include "tst_itemselectionmodel.moc"
