/*
 * Drives a ProjectController against real files in a temporary folder and checks what a user would
 * notice: the list of bodies, undo steps, the modified state, error messages and written images.
 * Each test starts from a new, empty project, writes its own sprites to disk, calls the
 * controller, then reads the result back through the project or from the files. Project settings
 * are changed through their properties, so these edits go through the same undo stack the tests
 * count and step through. A slot ending in _data supplies rows for the test of the same name,
 * which runs once per row.
 */
#include "testhelpers.h"
#include "testmain.h"

#include "control/projectcontroller.h"
#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/pixelselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/notification/observer.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertybool.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertyint.h"
#include "properties/values/propertystring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Qt Test calls init() before and cleanup() after each test function and each data row, so no test
// may rely on files or bodies from another one.
class TestProjectController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newProjectIsEmptyAndUnmodified();
    void addFolderRecursivelyAsOneStep();
    void addReportsUnreadableFilesAfterAddingTheOthers();
    void addFileOfUnknownTypeSilently_data();
    void addFileOfUnknownTypeSilently();
    void addKeepsGivenFilesBeforeFolderContent();
    void addFolderWithLinkCycleEnds();
    void addIntoProjectWithBodiesIsOneChange();
    void nothingAddedLeavesNoStep();
    void removeDeselectsInOneStep();
    void modifiedAcrossSaveUndoRedo();
    void selectionsNeverModify_data();
    void selectionsNeverModify();
    void textOfAnEditDoesNotMatter();
    void saveAndLoadRoundTrip();
    void failedLoadKeepsTheCurrentProject();
    void reloadOnlyChangedSprites();
    void publishNames_data();
    void publishNames();
    void publishPixels_data();
    void publishPixels();
    void publishRefusesUnsafeTargets_data();
    void publishRefusesUnsafeTargets();
    void publishReportsUnwritableFolder();

private:
    // Creates missing parent folders and returns the full path in the same form the tests hand to
    // addBodies(), so it can be compared directly with bodyPaths().
    QString writePng(const QString& relative, const QSize& size, QColor color = QColor(200, 100, 50));
    // Looked up afresh on each call because loadProject() puts another project into the
    // controller. Body pointers fetched before a load belong to the earlier project and must be
    // fetched again.
    Project* project() const { return mController->project().data(); }
    // Keeps list order and duplicates, so one comparison checks both the sorting and the number of
    // bodies.
    QStringList bodyPaths() const;

    // One folder serves the whole run. Its path stays the same while its content is thrown away
    // between tests.
    QTemporaryDir mDir;
    ProjectController* mController = nullptr;
};

void TestProjectController::init()
{
    QVERIFY(mDir.isValid());
    mController = new ProjectController;
    mController->newProject();
}

void TestProjectController::cleanup()
{
    delete mController;
    mController = nullptr;
    // removeRecursively() deletes the folder itself too, so it must be made again at the same path
    // for the next test. Links left by the link tests are removed as links, not followed.
    QDir(mDir.path()).removeRecursively();
    QDir().mkpath(mDir.path());
}

QString TestProjectController::writePng(const QString& relative, const QSize& size, QColor color)
{
    const QString path = mDir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    // The format is named explicitly, so the content is PNG whatever the case of the suffix. A
    // failure ends the run through qFatal because QVERIFY returns without a value, which a
    // function returning QString does not allow.
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList TestProjectController::bodyPaths() const
{
    QStringList paths;
    for (int i = 0; i < project()->bodies()->count(); ++i)
        paths.append(project()->bodies()->at(i)->sprite()->filename()->value());
    return paths;
}

void TestProjectController::newProjectIsEmptyAndUnmodified()
{
    QCOMPARE(project()->bodies()->count(), 0);
    QVERIFY(!mController->isModified());
    // The selection model and the exporter must both follow the controller's project; otherwise
    // selections or published images would concern another one.
    QCOMPARE(mController->itemSelectionModel()->project(), project());
    QCOMPARE(mController->imageExporter().project(), mController->project());
}

void TestProjectController::addFolderRecursivelyAsOneStep()
{
    const QString b = writePng("in/b.png", QSize(8, 4));
    // The upper-case suffix must be accepted as well. This file is expected second: the full path
    // in/b.png sorts before in/sub/a.PNG, although a comes before b by file name alone.
    const QString a = writePng("in/sub/a.PNG", QSize(3, 5));
    testsupport::writeFile(mDir.filePath("in/notes.txt"), "not an image");
    mController->addBodies({mDir.filePath("in")});

    QCOMPARE(bodyPaths(), (QStringList{b, a}));
    QCOMPARE(project()->undoStack()->count(), 2); // the bodies, then the selection
    QCOMPARE(project()->undoStack()->text(0), QStringLiteral("add bodies"));
    Body* first = project()->bodies()->at(0);
    QCOMPARE(first->name()->value(), QStringLiteral("b"));
    // A new body gets a normal map of its sprite's size with every pixel at (0, 0), which is
    // published as the flat colour 0xff8080ff, as publishNames() shows.
    QCOMPARE(first->paintedNormalMap()->image(), AngleImage(8, 4, AngleImage::Pixel(0, 0)));
    QCOMPARE(project()->bodies()->at(1)->paintedNormalMap()->image().size(), QSize(3, 5));
    // The first file added (in the order found), not the first in the list.
    QCOMPARE(mController->itemSelectionModel()->selectedProperties<Body>(), QList<Body*>{first});
    QVERIFY(mController->isModified());

    // Steps are taken back in reverse order: first the selection, then the added bodies. With both
    // undone the project counts as unmodified again.
    project()->undoStack()->undo();
    project()->undoStack()->undo();
    QCOMPARE(project()->bodies()->count(), 0);
    QVERIFY(!mController->isModified());
}

void TestProjectController::addReportsUnreadableFilesAfterAddingTheOthers()
{
    const QString good = writePng("good.png", QSize(4, 4));
    const QString broken = mDir.filePath("broken.png");
    testsupport::writeFile(broken, "this is no png");
    const QString missing = mDir.filePath("missing.png");
    // One bad file must not stop the others. Both kinds of failure, undecodable content and a
    // missing file, end up in a single message, one path per line in the order given.
    const QString message = testsupport::errorText([&] { mController->addBodies({good, broken, missing}); });
    QCOMPARE(message, QStringLiteral("Failed to add following files:\n\n") + broken + "\n" + missing);
    QCOMPARE(bodyPaths(), QStringList{good});
}

void TestProjectController::addFileOfUnknownTypeSilently_data()
{
    QTest::addColumn<QString>("name");
    // Only a suffix after the last dot decides the type, so png somewhere else in the name does
    // not count.
    QTest::newRow("other suffix") << "readme.xyz";
    QTest::newRow("format after another dot") << "image.png.txt";
    QTest::newRow("format without its dot") << "imagepng";
    QTest::newRow("format name alone") << "png";
}

void TestProjectController::addFileOfUnknownTypeSilently()
{
    QFETCH(QString, name);
    // The content is no image either. If the name were taken for an image, decoding would fail and
    // produce a message like the one for broken.png, so an empty error shows that the file was
    // skipped by name.
    testsupport::writeFile(mDir.filePath(name), "x");
    QCOMPARE(testsupport::errorText([&] { mController->addBodies({mDir.filePath(name)}); }), QString());
    QCOMPARE(project()->bodies()->count(), 0);
}

void TestProjectController::addKeepsGivenFilesBeforeFolderContent()
{
    const QString inFolder = writePng("in/a.png", QSize(2, 2));
    // Passed after the folder, yet expected first in the list. The mixed-case suffix is accepted,
    // and the body name ends at the first dot: hero.final.Png gives hero. Publishing cuts at the
    // last dot instead.
    const QString given = writePng("hero.final.Png", QSize(3, 3));
    mController->addBodies({mDir.filePath("in"), given});
    QCOMPARE(bodyPaths(), (QStringList{given, inFolder}));
    QCOMPARE(project()->bodies()->at(0)->name()->value(), QStringLiteral("hero"));
}

void TestProjectController::addFolderWithLinkCycleEnds()
{
    const QString a = writePng("tree/a.png", QSize(2, 2));
    // The link inside tree points back to tree, so a search that follows links without remembering
    // visited folders would descend through tree/loop/loop and so on.
    QVERIFY(QFile::link(mDir.filePath("tree"), mDir.filePath("tree/loop")));
    mController->addBodies({mDir.filePath("tree")});
    // The file is found once directly and once through the link, never more.
    QVERIFY(project()->bodies()->count() >= 1);
    QVERIFY(project()->bodies()->count() <= 2);
    // The direct path must come first, not the one through the link.
    QCOMPARE(bodyPaths().first(), a);
}

namespace {

// Counts the announcements of one observable.
class AnnouncementCounter : public Observer
{
public:
    // Registers itself for its whole lifetime. The observable must outlive the counter, because
    // the destructor unregisters through the stored pointer.
    explicit AnnouncementCounter(const Observable* observable) : mObservable(observable)
    {
        observable->registerObserver(this);
    }
    ~AnnouncementCounter() override { mObservable->unregister(this); }
    void observedObjectChanged(const Observable*) override { ++count; }
    int count = 0;

private:
    const Observable* mObservable;
};

} // namespace

void TestProjectController::addIntoProjectWithBodiesIsOneChange()
{
    const QString b = writePng("b.png", QSize(2, 2));
    const QString d = writePng("d.png", QSize(2, 2));
    // Given as d, b but sorted into b, d, so before[0] is b and before[1] is d.
    mController->addBodies({d, b});
    QList<Body*> before;
    for (int i = 0; i < project()->bodies()->count(); ++i)
        before.append(project()->bodies()->at(i));
    // Counted before the second add. Step indexes start at 0, so this number is also the index of
    // the next step pushed.
    const int steps = project()->undoStack()->count();

    // New files sort in among the bodies there; a file already added comes again.
    const QString c = writePng("c.png", QSize(3, 1));
    const QString a = writePng("a.png", QSize(1, 4));
    const QString e = writePng("e.png", QSize(2, 2));
    // Registered after the first add, so only changes from here on are counted.
    AnnouncementCounter listChanges(project()->bodies());
    // The list [b, d] becomes [a, b, b, c, d, e]. The old b moves to index 1 with the new b after
    // it at 2, c lands at 3, the old d moves to 4 and e goes to 5.
    mController->addBodies({e, c, b, a});
    const QStringList after{a, b, b, c, d, e};
    QCOMPARE(bodyPaths(), after);
    // Four insertions at different places are announced once, so observers never see a half-merged
    // list.
    QCOMPARE(listChanges.count, 1);
    QCOMPARE(project()->bodies()->at(1), before.at(0));
    QCOMPARE(project()->bodies()->at(4), before.at(1));
    QCOMPARE(project()->bodies()->at(3)->paintedNormalMap()->image(), AngleImage(3, 1, AngleImage::Pixel(0, 0)));
    // e was given first, so it gets selected although it sorts last.
    Body* firstGiven = project()->bodies()->at(5);
    QCOMPARE(firstGiven->name()->value(), QStringLiteral("e"));
    QCOMPARE(mController->itemSelectionModel()->selectedProperties<Body>(), QList<Body*>{firstGiven});
    QCOMPARE(project()->undoStack()->count(), steps + 2);
    QCOMPARE(project()->undoStack()->text(steps), QStringLiteral("add bodies"));

    // Undo of the selection, then of the add: the earlier bodies, as they were.
    project()->undoStack()->undo();
    project()->undoStack()->undo();
    QCOMPARE(bodyPaths(), (QStringList{b, d}));
    QCOMPARE(project()->bodies()->at(0), before.at(0));
    // Only the undo of the add touches the list. Undoing the selection must not announce a list
    // change, so the count goes from 1 to 2.
    QCOMPARE(listChanges.count, 2);
    project()->undoStack()->redo();
    QCOMPARE(bodyPaths(), after);
    // The very same Body object returns, not a copy, so the undone step has to keep it alive.
    // Later steps, such as the selection, may refer to it.
    QCOMPARE(project()->bodies()->at(5), firstGiven);
    QCOMPARE(firstGiven->paintedNormalMap()->image(), AngleImage(2, 2, AngleImage::Pixel(0, 0)));
}

void TestProjectController::nothingAddedLeavesNoStep()
{
    testsupport::writeFile(mDir.filePath("broken.png"), "no");
    // The suffix is accepted but decoding fails. With no body left to add, neither an add step nor
    // a selection step may be pushed.
    QVERIFY(!testsupport::errorText([&] { mController->addBodies({mDir.filePath("broken.png")}); }).isEmpty());
    QCOMPARE(project()->undoStack()->count(), 0);
    QVERIFY(!mController->isModified());
}

void TestProjectController::removeDeselectsInOneStep()
{
    writePng("a.png", QSize(2, 2));
    writePng("b.png", QSize(2, 2));
    mController->addBodies({mDir.filePath("a.png"), mDir.filePath("b.png")});
    Body* a = project()->bodies()->at(0);
    Body* b = project()->bodies()->at(1);
    // Both bodies are selected first, so that deleting a also has to change the selection.
    mController->itemSelectionModel()->selectAll();
    const int steps = project()->undoStack()->count();
    // The null entry must be skipped. Deselecting a belongs to the same step, so a single undo
    // restores both the body and the selection of the two.
    mController->deleteBodies({a, nullptr});
    QCOMPARE(project()->undoStack()->count(), steps + 1);
    QCOMPARE(project()->undoStack()->text(steps), QStringLiteral("remove bodies"));
    QCOMPARE(bodyPaths(), QStringList{mDir.filePath("b.png")});
    QCOMPARE(mController->itemSelectionModel()->selectedProperties<Body>(), QList<Body*>{b});
    project()->undoStack()->undo();
    QCOMPARE(project()->bodies()->count(), 2);
    QCOMPARE(mController->itemSelectionModel()->selectedProperties<Body>(), (QList<Body*>{a, b}));
}

void TestProjectController::modifiedAcrossSaveUndoRedo()
{
    writePng("a.png", QSize(2, 2));
    mController->addBodies({mDir.filePath("a.png")});
    QVERIFY(mController->isModified());
    mController->saveProject(mDir.filePath("p.lmp"));
    QVERIFY(!mController->isModified());
    project()->lightHeight()->setValue(40, "'Z position' change");
    QVERIFY(mController->isModified());
    project()->undoStack()->undo();
    QVERIFY(!mController->isModified());
    project()->undoStack()->redo();
    QVERIFY(mController->isModified());
    // Saving moves the unmodified point to after the edit. The undo that led back to the saved
    // state before now leads away from it, so the project ends up modified.
    mController->saveProject(mDir.filePath("p.lmp"));
    QVERIFY(!mController->isModified());
    project()->undoStack()->undo();
    QVERIFY(mController->isModified());
}

void TestProjectController::selectionsNeverModify_data()
{
    // The rows differ only in the step text. The pixels selected are the same each time, even in
    // the row named for clearing.
    QTest::addColumn<QString>("pixelText");
    QTest::newRow("select all pixels") << QStringLiteral("select all pixels");
    QTest::newRow("invert pixel selection") << QStringLiteral("invert pixel selection");
    QTest::newRow("clear pixel selection") << QStringLiteral("clear pixel selection");
}

void TestProjectController::selectionsNeverModify()
{
    QFETCH(QString, pixelText);
    writePng("a.png", QSize(2, 2));
    writePng("b.png", QSize(2, 2));
    mController->addBodies({mDir.filePath("a.png"), mDir.filePath("b.png")});
    mController->saveProject(mDir.filePath("p.lmp"));
    // The add left only the first body selected, so this is a real selection change after the
    // save.
    mController->itemSelectionModel()->selectAll();
    QVERIFY(!mController->isModified());
    PixelSelectionModel pixels;
    pixels.setProject(project());
    // The selection image has the sprite's size, with 1.0 in all four pixels.
    pixels.setSelection(project()->bodies()->at(1), FloatImage(2, 2, 1.0f), pixelText, false);
    QVERIFY(!mController->isModified());
}

// Counterpart of selectionsNeverModify(): the kind of edit decides whether the project is
// modified, not the text shown for it.
void TestProjectController::textOfAnEditDoesNotMatter()
{
    writePng("a.png", QSize(2, 2));
    mController->addBodies({mDir.filePath("a.png")});
    mController->saveProject(mDir.filePath("p.lmp"));
    // An edit whose text happens to name a selection still changes the document.
    project()->bodies()->at(0)->name()->setValue("renamed", "rename selection");
    QVERIFY(mController->isModified());
}

void TestProjectController::saveAndLoadRoundTrip()
{
    writePng("a.png", QSize(6, 3));
    mController->addBodies({mDir.filePath("a.png")});
    project()->lightBrightness()->setValue(150, "x");
    const QString path = mDir.filePath("round.lmp");
    mController->saveProject(path);
    QCOMPARE(project()->filename()->value(), path);

    // A second controller makes sure the values come from the file and not from objects still in
    // memory.
    ProjectController other;
    const QSharedPointer<Project> loaded = other.loadProject(path, nullptr);
    QCOMPARE(other.project(), loaded);
    QCOMPARE(loaded->bodies()->count(), 1);
    QVERIFY(loaded->bodies()->at(0)->sprite()->isLoaded());
    QCOMPARE(loaded->bodies()->at(0)->sprite()->size(), QSize(6, 3));
    QCOMPARE(loaded->lightBrightness()->value(), 150);
    // Loading leaves no steps behind, so it cannot be undone into an empty project.
    QCOMPARE(loaded->undoStack()->count(), 0);
    QVERIFY(!other.isModified());
    // Loading also sets the time that reloadSprites() later compares the files against.
    QVERIFY(!other.spriteLoader().lastCheck().isNull());
}

void TestProjectController::failedLoadKeepsTheCurrentProject()
{
    // Holding the shared pointer keeps the earlier project alive, so the comparison below is about
    // the same object and not a reused address.
    const QSharedPointer<Project> before = mController->project();
    testsupport::writeFile(mDir.filePath("bad.lmp"), "not a zip");
    QVERIFY(!testsupport::errorText([&] { mController->loadProject(mDir.filePath("bad.lmp"), nullptr); }).isEmpty());
    QCOMPARE(mController->project(), before);
    QCOMPARE(mController->itemSelectionModel()->project(), before.data());
}

void TestProjectController::reloadOnlyChangedSprites()
{
    const QString a = writePng("a.png", QSize(4, 4));
    const QString b = writePng("b.png", QSize(4, 4));
    const QString c = writePng("c.png", QSize(4, 4));
    const QString path = mDir.filePath("r.lmp");
    mController->addBodies({a, b, c});
    mController->saveProject(path);
    // Loading records the time of the last check and replaces the project, so the bodies are
    // fetched only afterwards.
    mController->loadProject(path, nullptr);
    Body* bodyA = project()->bodies()->at(0);
    Body* bodyB = project()->bodies()->at(1);
    Body* bodyC = project()->bodies()->at(2);

    // a changes content (same size), b changes size, c is deleted; each one's time moves past the last check.
    writePng("a.png", QSize(4, 4), Qt::blue);
    writePng("b.png", QSize(5, 4), Qt::blue);
    // The time is set by hand because a file rewritten moments after the load could carry a time
    // too close to the last check to count as newer.
    const QDateTime later = QDateTime::currentDateTime().addSecs(5);
    for (const QString& file : {a, b}) {
        QFile f(file);
        // setFileTime() needs an open file. ReadWrite keeps the content, whereas WriteOnly would
        // empty the image.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(later, QFileDevice::FileModificationTime));
    }
    QVERIFY(QFile::remove(c));
    const QString checksumOfA = bodyA->sprite()->checksum()->value();
    mController->reloadSprites();

    QVERIFY(bodyA->sprite()->isLoaded());
    QVERIFY(bodyA->sprite()->checksum()->value() != checksumOfA);
    QCOMPARE(bodyA->sprite()->image().pixel(0, 0), QColor(Qt::blue).rgba());
    // The new file is 5 x 4 but the painted map is 4 x 4. The sprite is not taken over, so the
    // painted map still fits.
    QVERIFY(!bodyB->sprite()->isLoaded());
    QCOMPARE(bodyB->sprite()->size(), QSize(4, 4)); // the red placeholder of the painted map's size
    QVERIFY(!bodyC->sprite()->isLoaded());

    // Untouched since: nothing is read again.
    writePng("a.png", QSize(4, 4), Qt::green);
    QFile f(a);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The content is now green but the time lies a minute back, before the last check. The pixel
    // staying blue proves that the file was not read.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    mController->reloadSprites();
    QCOMPARE(bodyA->sprite()->image().pixel(0, 0), QColor(Qt::blue).rgba());
}

void TestProjectController::publishNames_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("sprite");
    QTest::addColumn<QString>("expected");
    // An @ stands for the temporary folder and is replaced in the test; expected paths are
    // relative to that folder. An empty directory means beside the sprite, and an empty suffix is
    // fine as long as another folder keeps the names apart.
    QTest::newRow("beside the sprite") << "" << "_n" << "s/a.png" << "s/a_n.png";
    QTest::newRow("name before the last dot") << "" << "_normal" << "s/my.hero.png" << "s/my.hero_normal.png";
    QTest::newRow("absolute folder, created") << "@/out/deep" << "" << "s/a.png" << "out/deep/a.png";
    QTest::newRow("relative folder, against the working folder") << "rel" << "-n" << "s/a.png" << "rel/a-n.png";
}

void TestProjectController::publishNames()
{
    QFETCH(QString, directory);
    QFETCH(QString, suffix);
    QFETCH(QString, sprite);
    QFETCH(QString, expected);
    const QString previous = QDir::currentPath();
    // The row with a relative folder needs a known working folder. No check stands between here
    // and the line that restores it, so a failing check cannot leave the process in a folder that
    // cleanup() deletes.
    QVERIFY(QDir::setCurrent(mDir.path()));
    writePng(sprite, QSize(3, 2));
    mController->addBodies({mDir.filePath(sprite)});
    project()->publishDirectory()->setValue(GFileName(directory.replace("@", mDir.path())), QString());
    project()->publishNormalmapPostfix()->setValue(suffix, QString());
    mController->publish();
    QDir::setCurrent(previous);
    const QImage published(mDir.filePath(expected));
    QCOMPARE(published.size(), QSize(3, 2));
    // An unpainted body is flat: red and green sit at the middle value 128, blue at 255.
    QCOMPARE(published.pixel(0, 0), 0xff8080ffu);
}

void TestProjectController::publishPixels_data()
{
    // The three colours are written as 0xAARRGGBB and belong to sprite pixels of alpha 0xff, 0x80
    // and 0.
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("invertY");
    QTest::addColumn<bool>("z8");
    QTest::addColumn<uint>("opaque");
    QTest::addColumn<uint>("half");
    QTest::addColumn<uint>("clear");
    // Slope (1, 1): x / |n| = 0.577, so red = 201; green is 54 with Y up and
    // 201 with Y down; blue is 201 for the 7-bit Z range and 255 / sqrt(3) = 147 for 8 bits.
    QTest::newRow("defaults") << false << false << false << 0xffc936c9u << 0xffc936c9u << 0xff8080ffu;
    QTest::newRow("inverted Y") << false << true << false << 0xffc9c9c9u << 0xffc9c9c9u << 0xff8080ffu;
    QTest::newRow("8-bit Z") << false << false << true << 0xffc93693u << 0xffc93693u << 0xff8080ffu;
    // Only this setting carries the sprite's alpha over; the other rows publish everything opaque.
    // The fully clear pixel comes out flat in each row, although the whole map is painted.
    QTest::newRow("transparent background") << true << false << false << 0xffc936c9u << 0x80c936c9u << 0x008080ffu;
}

void TestProjectController::publishPixels()
{
    QFETCH(bool, transparent);
    QFETCH(bool, invertY);
    QFETCH(bool, z8);
    QFETCH(uint, opaque);
    QFETCH(uint, half);
    QFETCH(uint, clear);
    QImage sprite(3, 1, QImage::Format_ARGB32);
    sprite.setPixel(0, 0, 0xff204060);
    sprite.setPixel(1, 0, 0x80204060);
    sprite.setPixel(2, 0, 0x00000000);
    const QString path = mDir.filePath("sprite.png");
    QVERIFY(sprite.save(path, "PNG"));
    mController->addBodies({path});
    Body* body = project()->bodies()->at(0);
    // This is the slope (1, 1) behind the expected colours, so 256 stands for a slope of 1.
    body->paintedNormalMap()->setImage(AngleImage(3, 1, AngleImage::Pixel(256, 256)), "paint");
    project()->publishNormalmapPostfix()->setValue("_n", QString());
    project()->publishTransparentBackground()->setValue(transparent, QString());
    project()->invertYAxis()->setValue(invertY, QString());
    project()->zAxis8Bit()->setValue(z8, QString());
    mController->publish();

    QImage published(mDir.filePath("sprite_n.png"));
    QVERIFY(!published.isNull());
    // ARGB32 is not premultiplied, so the colour of the pixel with alpha 0 can still be compared.
    published = published.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(published.pixel(0, 0), opaque);
    QCOMPARE(published.pixel(1, 0), half);
    QCOMPARE(published.pixel(2, 0), clear);
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32).pixel(0, 0), 0xff204060u);
}

void TestProjectController::publishRefusesUnsafeTargets_data()
{
    QTest::addColumn<QStringList>("sprites");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("message");
    // With a.png this suffix would give s/a/../x.png, a file the name alone does not reveal.
    QTest::newRow("suffix with a folder") << QStringList{"s/a.png"} << "" << "/../x" << "must not contain a path";
    QTest::newRow("suffix climbing") << QStringList{"s/a.png"} << "" << "..x" << "must not contain a path";
    QTest::newRow("suffix with backslash") << QStringList{"s/a.png"} << "" << "\\\\x" << "must not contain a path";
    QTest::newRow("onto the sprite itself") << QStringList{"s/a.png"} << "" << "" << "would overwrite the sprite";
    // link points to s, so link/a.png is the sprite under another path. Comparing the path texts
    // alone would not notice it.
    QTest::newRow("onto the sprite through a link") << QStringList{"s/a.png"} << "@/link" << ""
                                                    << "would overwrite the sprite";
    // a.png with _n becomes a_n.png, which is the second sprite of the project.
    QTest::newRow("onto another sprite") << QStringList{"s/a.png", "s/a_n.png"} << "" << "_n"
                                         << "would overwrite the sprite";
    // Both names lose their suffix, so a.png and a.jpg both lead to s/a_n.png and one image would
    // replace the other.
    QTest::newRow("two sprites, one file") << QStringList{"s/a.png", "s/a.jpg"} << "" << "_n"
                                           << "would both be written to";
}

void TestProjectController::publishRefusesUnsafeTargets()
{
    QFETCH(QStringList, sprites);
    QFETCH(QString, directory);
    QFETCH(QString, suffix);
    QFETCH(QString, message);
    QStringList paths;
    for (const QString& sprite : sprites) {
        paths.append(mDir.filePath(sprite));
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QDir().mkpath(QFileInfo(paths.last()).path());
        // No format is given, so the suffix chooses it and a.jpg really holds a JPEG.
        QVERIFY(image.save(paths.last()));
    }
    // Made for each row though one uses it. It lies beside s, not inside, so the listing of s is
    // not affected.
    QVERIFY(QFile::link(mDir.filePath("s"), mDir.filePath("link")));
    mController->addBodies(paths);
    // The listing reveals new files, and the bytes kept below reveal a sprite overwritten in
    // place.
    const QStringList before = QDir(mDir.filePath("s")).entryList(QDir::Files);
    QMap<QString, QByteArray> contents;
    for (const QString& path : paths) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        contents[path] = f.readAll();
    }
    project()->publishDirectory()->setValue(GFileName(directory.replace("@", mDir.path())), QString());
    project()->publishNormalmapPostfix()->setValue(suffix, QString());
    const QString error = testsupport::errorText([&] { mController->publish(); });
    // Only the telling part of the message is compared; the full text is printed on failure.
    QVERIFY2(error.contains(message), qPrintable(error));
    // Nothing was written, and no sprite changed.
    QCOMPARE(QDir(mDir.filePath("s")).entryList(QDir::Files), before);
    for (const QString& path : paths) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), contents[path]);
    }
}

void TestProjectController::publishReportsUnwritableFolder()
{
    writePng("a.png", QSize(2, 2));
    mController->addBodies({mDir.filePath("a.png")});
    // A plain file in the place of a parent folder makes creation fail for every user, while
    // removed write permission would not stop an administrator.
    testsupport::writeFile(mDir.filePath("plain"), "a file, not a folder");
    const QString folder = mDir.filePath("plain/out");
    project()->publishDirectory()->setValue(GFileName(folder), QString());
    QCOMPARE(testsupport::errorText([&] { mController->publish(); }),
             QStringLiteral("Cannot create directory '%1'").arg(folder));
}

// The .moc file must be included here because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing when linking.
LUMARETTO_TEST_MAIN(TestProjectController)
#include "tst_projectcontroller.moc"
