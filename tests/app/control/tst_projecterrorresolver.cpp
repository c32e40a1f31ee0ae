/*
 * Saves small projects, changes their texture files on disk and checks how a ProjectErrorResolver
 * reports and repairs the damage on loading. Most tests follow one path: write PNGs, save through
 * one controller, move, delete or resize files, install scripted answers with answer(), then load
 * through a second controller. The responders record what was shown in mShown and mFolderRequests,
 * which the tests compare together with the project and its modified flag. The last two tests skip
 * loading and call scanFiles() before reconnectFiles() on a body of their own.
 */
#include "testhelpers.h"
#include "testmain.h"

#include "control/projectcontroller.h"
#include "control/projecterrorresolver.h"
#include "project/body.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"
#include "widgets/glistdialog.h"
#include "widgets/gmodaldialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// What one list dialog showed, copied by the responder in answer() while the dialog is at hand, so
// that a test can compare it after loading has finished.
struct ShownDialog
{
    QString title;
    QString message;
    QStringList entries;
    QList<int> buttons;
};

} // namespace

class TestProjectErrorResolver : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sizeConflictResetsMapsEvenWhenClosed();
    void movedFileIsFoundBySearch();
    void removeFromProject();
    void continueOrCloseChangesNothing_data();
    void continueOrCloseChangesNothing();
    void cancelledFolderChoiceChangesNothing();
    void sameNameWinsAmongEqualFiles();
    void indexTakesPngAndJpegOnly();

private:
    QString writePng(const QString& relative, const QSize& size, QColor color);
    // Saves a project holding the given sprites and returns its path.
    QString saveProject(const QStringList& sprites);
    // Has to run before loading. Answers are keyed by window title; a title without an entry gets
    // 0, which stands for closing the dialog without a button. An empty folder stands for a
    // cancelled folder choice.
    void answer(const QMap<QString, int>& answers, const QString& folder = QString());

    QTemporaryDir mDir;
    QList<ShownDialog> mShown;
    QList<GModalDialogs::FileNameRequest> mFolderRequests;
};

// The temporary directory is a member shared by the tests in turn, so its validity is checked here
// while its contents are cleared in cleanup().
void TestProjectErrorResolver::init()
{
    QVERIFY(mDir.isValid());
    mShown.clear();
    mFolderRequests.clear();
}

void TestProjectErrorResolver::cleanup()
{
    // Both responders hold lambdas that capture this object, so they must not stay installed after
    // the test that set them.
    GModalDialogs::setDialogResponder({});
    GModalDialogs::setFileNameResponder({});
    // Removing the contents takes the directory itself along, so it is made again at the same path
    // for the next test.
    QDir(mDir.path()).removeRecursively();
    QDir().mkpath(mDir.path());
}

QString TestProjectErrorResolver::writePng(const QString& relative, const QSize& size, QColor color)
{
    const QString path = mDir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    // QVERIFY returns without a value and cannot stand in a function that returns a QString, so a
    // failed write ends the run instead.
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TestProjectErrorResolver::saveProject(const QStringList& sprites)
{
    // This controller dies with the function, so a test that loads the returned path starts from
    // the saved file alone.
    ProjectController controller;
    controller.newProject();
    controller.addBodies(sprites);
    const QString path = mDir.filePath("project.lmp");
    controller.saveProject(path);
    return path;
}

void TestProjectErrorResolver::answer(const QMap<QString, int>& answers, const QString& folder)
{
    GModalDialogs::setDialogResponder([this, answers](QDialog& dialog) {
        // Casting to a reference throws std::bad_cast if some other kind of dialog turns up, so an
        // unexpected one cannot pass unnoticed.
        auto& list = dynamic_cast<GListDialog&>(dialog);
        mShown.append({list.windowTitle(), list.message(), list.entries(), list.buttonIds()});
        return answers.value(list.windowTitle(), 0);
    });
    GModalDialogs::setFileNameResponder([this, folder](const GModalDialogs::FileNameRequest& request) {
        mFolderRequests.append(request);
        return folder;
    });
}

void TestProjectErrorResolver::sizeConflictResetsMapsEvenWhenClosed()
{
    const QString a = writePng("s/a.png", QSize(4, 4), Qt::red);
    const QString b = writePng("s/b.png", QSize(4, 4), Qt::red);
    const QString path = saveProject({a, b});
    // The same path now holds 6 x 2 pixels after the project was saved with 4 x 4. The image b
    // keeps its size, so one entry is expected in the dialog.
    writePng("s/a.png", QSize(6, 2), Qt::red);
    answer({}); // every dialog closed without a button

    ProjectController controller;
    ProjectErrorResolver resolver(nullptr);
    const auto project = controller.loadProject(path, &resolver);

    QCOMPARE(mShown.size(), 2);
    QCOMPARE(mShown[0].title, QStringLiteral("Size conflict"));
    QCOMPARE(mShown[0].message, QStringLiteral("Size of texture changed:"));
    QCOMPARE(mShown[0].entries, QStringList{a});
    // Button 1 is offered but never pressed, because the responder returns 0; the reset reported
    // in the summary happens all the same.
    QCOMPARE(mShown[0].buttons, QList<int>{1});
    QCOMPARE(mShown[1].title, QStringLiteral("Summary"));
    QCOMPARE(mShown[1].message, QStringLiteral("Following changes have been made:"));
    QCOMPARE(mShown[1].entries, QStringList{"Reset normalmap: " + a});

    Body* body = project->bodies()->at(0);
    QCOMPARE(body->paintedNormalMap()->image(), AngleImage(6, 2, AngleImage::Pixel(0, 0)));
    // The repair is no undo step, yet it counts as a change: the project stays modified until it
    // is saved again.
    QCOMPARE(project->undoStack()->count(), 0);
    QVERIFY(controller.isModified());
    controller.saveProject(path);
    QVERIFY(!controller.isModified());
}

void TestProjectErrorResolver::movedFileIsFoundBySearch()
{
    const QString a = writePng("s/a.png", QSize(3, 3), Qt::green);
    const QString b = writePng("s/b.png", QSize(3, 3), Qt::blue);
    const QString path = saveProject({a, b});
    // The file gets another name and lies one level below the folder searched, so finding it takes
    // its content and a walk into subfolders.
    const QString moved = mDir.filePath("elsewhere/deep/renamed.png");
    QDir().mkpath(QFileInfo(moved).path());
    QVERIFY(QFile::rename(a, moved));
    QDir().mkpath(mDir.filePath("elsewhere"));
    answer({{"Textures not found", ProjectErrorResolver::Search}}, mDir.filePath("elsewhere"));

    ProjectController controller;
    ProjectErrorResolver resolver(nullptr);
    const auto project = controller.loadProject(path, &resolver);

    QCOMPARE(mShown.size(), 2);
    QCOMPARE(mShown[0].title, QStringLiteral("Textures not found"));
    QCOMPARE(mShown[0].message, QStringLiteral("Failed to load following texture images:"));
    QCOMPARE(mShown[0].entries, QStringList{a});
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(mShown[0].buttons, (QList<int>{2, 3, 4}));
    QCOMPARE(mFolderRequests.size(), 1);
    QCOMPARE(mFolderRequests[0].kind, GModalDialogs::FileNameKind::Directory);
    QCOMPARE(mFolderRequests[0].caption, QStringLiteral("Select search path"));
    // The folder choice starts where the lost file used to be.
    QCOMPARE(mFolderRequests[0].directory, mDir.filePath("s"));
    QCOMPARE(mShown[1].entries, QStringList{"Updated file path: " + a + " --> " + moved});

    Body* found = nullptr;
    // The body is looked up by its file name, so the test does not depend on the order of the
    // loaded bodies.
    for (int i = 0; i < project->bodies()->count(); ++i) {
        if (project->bodies()->at(i)->sprite()->filename()->value() == moved)
            found = project->bodies()->at(i);
    }
    QVERIFY(found);
    QVERIFY(found->sprite()->isLoaded());
    // The body's name follows the base name of the file that was found.
    QCOMPARE(found->name()->value(), QStringLiteral("renamed"));
    QCOMPARE(project->undoStack()->count(), 0);
    QVERIFY(controller.isModified());
}

void TestProjectErrorResolver::removeFromProject()
{
    const QString a = writePng("s/a.png", QSize(3, 3), Qt::green);
    const QString b = writePng("s/b.png", QSize(3, 3), Qt::blue);
    const QString c = writePng("s/c.png", QSize(3, 3), Qt::red);
    const QString path = saveProject({a, b, c});
    // The first and the last file go, so b has to survive removals on both sides of it.
    QVERIFY(QFile::remove(a));
    QVERIFY(QFile::remove(c));
    answer({{"Textures not found", ProjectErrorResolver::RemoveFromProject}});

    ProjectController controller;
    ProjectErrorResolver resolver(nullptr);
    const auto project = controller.loadProject(path, &resolver);
    QCOMPARE(project->bodies()->count(), 1);
    QCOMPARE(project->bodies()->at(0)->sprite()->filename()->value(), b);
    QCOMPARE(mShown.last().title, QStringLiteral("Summary"));
    QCOMPARE(mShown.last().entries, (QStringList{"Removed sprite: " + a, "Removed sprite: " + c}));
    QCOMPARE(project->undoStack()->count(), 0);
    QVERIFY(controller.isModified());
}

void TestProjectErrorResolver::continueOrCloseChangesNothing_data()
{
    QTest::addColumn<int>("choice");
    QTest::newRow("continue without texture") << int(ProjectErrorResolver::ContinueWithoutTexture);
    QTest::newRow("closed") << 0;
}

void TestProjectErrorResolver::continueOrCloseChangesNothing()
{
    QFETCH(int, choice);
    const QString a = writePng("s/a.png", QSize(3, 3), Qt::green);
    const QString path = saveProject({a});
    QVERIFY(QFile::remove(a));
    answer({{"Textures not found", choice}});

    ProjectController controller;
    ProjectErrorResolver resolver(nullptr);
    const auto project = controller.loadProject(path, &resolver);
    QCOMPARE(mShown.size(), 1); // no summary
    QVERIFY(!resolver.projectChanged());
    QCOMPARE(project->bodies()->count(), 1);
    QVERIFY(!project->bodies()->at(0)->sprite()->isLoaded());
    // The file is gone, so the size 3 x 3 has to come from the saved project.
    QCOMPARE(project->bodies()->at(0)->sprite()->size(), QSize(3, 3)); // the red placeholder
    QVERIFY(!controller.isModified());
}

void TestProjectErrorResolver::cancelledFolderChoiceChangesNothing()
{
    const QString a = writePng("s/a.png", QSize(3, 3), Qt::green);
    const QString path = saveProject({a});
    // The renamed file would match if its folder were searched, so an unchanged project shows that
    // the empty answer stopped the search.
    QVERIFY(QFile::rename(a, mDir.filePath("s/b.png")));
    answer({{"Textures not found", ProjectErrorResolver::Search}}, QString());

    ProjectController controller;
    ProjectErrorResolver resolver(nullptr);
    controller.loadProject(path, &resolver);
    QCOMPARE(mShown.size(), 1);
    QCOMPARE(mFolderRequests.size(), 1);
    QVERIFY(!controller.isModified());
}

void TestProjectErrorResolver::sameNameWinsAmongEqualFiles()
{
    const QString original = writePng("old/hero.png", QSize(2, 2), Qt::yellow);
    Project project;
    auto* body = new Body(&project);
    body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(original));
    QVERIFY(body->sprite()->load(QSize(2, 2), false));
    project.bodies()->addWithoutUndo(body);
    // Equal content under two names, in two folders; the one named like the sprite is taken.
    for (const QString& copy : {QStringLiteral("new/a/other.png"), QStringLiteral("new/b/hero.png"),
                                QStringLiteral("new/c/zz.png")}) {
        // The matching name lies in the middle folder, so taking the first or the last path in
        // sorted order would not give it by chance.
        QDir().mkpath(QFileInfo(mDir.filePath(copy)).path());
        QVERIFY(QFile::copy(original, mDir.filePath(copy)));
    }
    ProjectErrorResolver resolver(nullptr);
    resolver.scanFiles(mDir.filePath("new"));
    // The result counts the bodies that were given a file, here the single one passed in.
    QCOMPARE(resolver.reconnectFiles({body}), 1);
    QCOMPARE(body->sprite()->filename()->value(), mDir.filePath("new/b/hero.png"));
    QCOMPARE(body->name()->value(), QStringLiteral("hero"));
}

void TestProjectErrorResolver::indexTakesPngAndJpegOnly()
{
    const QString original = writePng("old/x.png", QSize(2, 2), Qt::cyan);
    const QByteArray bytes = [&] {
        QFile f(original);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    Project project;
    auto* body = new Body(&project);
    body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(original));
    QVERIFY(body->sprite()->load(QSize(2, 2), false));
    project.bodies()->addWithoutUndo(body);

    ProjectErrorResolver resolver(nullptr);
    // The bytes equal the sprite's own file exactly, so the suffix alone keeps these two out of
    // the index.
    testsupport::writeFile(mDir.filePath("gif/x.gif"), bytes);
    testsupport::writeFile(mDir.filePath("gif/x.tga"), bytes);
    resolver.scanFiles(mDir.filePath("gif"));
    QCOMPARE(resolver.reconnectFiles({body}), 0);

    // An upper-case suffix is accepted as well.
    testsupport::writeFile(mDir.filePath("upper/X.PNG"), bytes);
    resolver.scanFiles(mDir.filePath("upper"));
    QCOMPARE(resolver.reconnectFiles({body}), 1);
    QCOMPARE(body->sprite()->filename()->value(), mDir.filePath("upper/X.PNG"));

    // Links are not followed, so a link cycle ends the walk.
    QVERIFY(QFile::link(mDir.filePath("upper"), mDir.filePath("upper/loop")));
    // The body already uses upper/X.PNG; finding that file again still counts as one reconnected
    // body.
    resolver.scanFiles(mDir.filePath("upper"));
    QCOMPARE(resolver.reconnectFiles({body}), 1);
}

LUMARETTO_TEST_MAIN(TestProjectErrorResolver)
#include "tst_projecterrorresolver.moc"
