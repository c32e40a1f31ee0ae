/*
 * Tests the import of a normal map from a picture file. A test writes a small PNG, activates the
 * filter on a body, selects the file in the filter's dialog and calls applyClicked, so no dialog
 * has to be shown. Success must appear as one undo step and refusal as one message box with the
 * body untouched, and in both cases the filter closes. Message boxes are answered by a responder
 * that init installs and cleanup removes. The remaining tests cover cancelling, the start folder
 * and who deletes the dialog.
 */
#include "testmain.h"

#include "filtertestsupport.h"

#include "imaging/normalmapper.h"
#include "tools/filters/importnormalmap.h"
#include "widgets/gaction.h"
#include "widgets/gmodaldialogs.h"

#include "project/globalsettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

using namespace testsupport;

class TestImportNormalMap : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void importReplacesTheMapInOneStep();
    void colours_data();
    void colours();
    void refusals_data();
    void refusals();
    void cancelChangesNothing();
    void startFolderIsReadWhenMade();
    void applyBeforeTheDialogWasShown();
    void dialogOutlivesNoWindow();

private:
    QString writeMap(const QSize& size, QRgb colour);

    QTemporaryDir mDir;
    std::unique_ptr<Project> mProject;
    // Parent of the file dialog. Tests may reset it early to see what happens when the window goes
    // before the filter.
    std::unique_ptr<QWidget> mWindow;
    // Collects the boxes raised during one test. An empty list proves that the user was not
    // bothered.
    QList<GModalDialogs::MessageBox> mBoxes;
};

void TestImportNormalMap::init()
{
    mProject = std::make_unique<Project>();
    mWindow = std::make_unique<QWidget>();
    mBoxes.clear();
    // Answers a message box at once with Ok, so the test does not stop to wait for a click, and
    // keeps its contents for the checks.
    GModalDialogs::setMessageBoxResponder([this](const GModalDialogs::MessageBox& box) {
        mBoxes.append(box);
        return QMessageBox::Ok;
    });
}

void TestImportNormalMap::cleanup()
{
    // The responder captures this test object and writes to mBoxes, so it is taken away before the
    // window and the project go.
    GModalDialogs::setMessageBoxResponder({});
    mWindow.reset();
    mProject.reset();
}

QString TestImportNormalMap::writeMap(const QSize& size, QRgb colour)
{
    // The counter gives each picture a fresh name, map0.png, map1.png and so on, so one test never
    // reads another's file. PNG stores colours without loss, which the exact limits in
    // colours_data need.
    static int n = 0;
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = mDir.filePath(QStringLiteral("map%1.png").arg(n++));
    image.save(path);
    return path;
}

void TestImportNormalMap::identity()
{
    ImportNormalMap filter(mWindow.get());
    QCOMPARE(filter.action()->text(), QStringLiteral("Import normal map..."));
    QVERIFY(!filter.supportsMultiSelection());
    // The file dialog itself is the settings widget; there is no separate panel around it.
    QCOMPARE(filter.settingsWidget(), filter.fileDialog());
    QCOMPARE(filter.fileDialog()->parent(), mWindow.get());
    QCOMPARE(filter.fileDialog()->windowTitle(), QStringLiteral("Select normal map image to import"));
    QCOMPARE(filter.fileDialog()->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(filter.fileDialog()->nameFilters(), QStringList({QStringLiteral("Images (*.png *.jpg)")}));
}

void TestImportNormalMap::importReplacesTheMapInOneStep()
{
    const AngleImage stored(6, 4, AngleImage::Pixel(500, 500));
    // The sprite's pixels are left unset, since these tests depend on its size and not on its
    // colours.
    Body* body = addBody(mProject.get(), QImage(6, 4, QImage::Format_ARGB32), stored);
    ImportNormalMap filter(mWindow.get());
    FilterHarness harness(&filter);
    harness.activate({body});
    filter.fileDialog()->selectFile(writeMap(QSize(6, 4), qRgb(128, 128, 255)));
    filter.applyClicked();
    QCOMPARE(harness.closed, 1);
    QVERIFY(mBoxes.isEmpty());
    QCOMPARE(mProject->undoStack()->count(), 1);
    QCOMPARE(mProject->undoStack()->undoText(), QStringLiteral("Import normal map"));
    const AngleImage imported = body->paintedNormalMap()->image();
    QCOMPARE(imported.size(), QSize(6, 4));
    // The channels have no exact middle. With 0 to 255 mapped to -1 to 1, the value 128 is about
    // 0.004, or roughly 1 in steps of 1/256, so a flat colour is allowed to be off by 2.
    QVERIFY(std::abs(imported.pixel(3, 2).x) <= 2 && std::abs(imported.pixel(3, 2).y) <= 2);
    mProject->undoStack()->undo();
    // Undoing the single step must bring back the old map in full, not a flat one.
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    // Nothing was previewed.
    QVERIFY(harness.previews.isEmpty());
    QVERIFY(harness.commits.isEmpty());
}

void TestImportNormalMap::colours_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("minX");
    QTest::addColumn<int>("maxX");

    QTest::newRow("flat") << qRgb(128, 128, 255) << -2 << 2;
    // x = 1 leaves no z: the slope runs into the clamp.
    QTest::newRow("steepest +x") << qRgb(255, 128, 255) << 32512 << 32512;
    // The limits are not symmetric: 32512 is 127 * 256, while -32768 is -128 * 256. Equal minimum
    // and maximum demand the exact value.
    QTest::newRow("steepest -x") << qRgb(0, 128, 255) << -32768 << -32768;
}

void TestImportNormalMap::colours()
{
    QFETCH(QRgb, colour);
    QFETCH(int, minX);
    QFETCH(int, maxX);
    Body* body = addBody(mProject.get(), QImage(3, 3, QImage::Format_ARGB32));
    ImportNormalMap filter(mWindow.get());
    // Activated without the harness, with one mask for the one body; the mask is empty, so nothing
    // is selected.
    filter.activate({body}, {FloatImage()});
    filter.fileDialog()->selectFile(writeMap(QSize(3, 3), colour));
    filter.applyClicked();
    const qint16 x = body->paintedNormalMap()->image().pixel(1, 1).x;
    QVERIFY2(x >= minX && x <= maxX, qPrintable(QString::number(x)));
}

void TestImportNormalMap::refusals_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<QString>("text");

    QTest::newRow("one pixel larger") << QSize(7, 4) << false << QStringLiteral("Normal map has wrong size!");
    // The first row is off in width and this one in height, so checking a single dimension would
    // let one of them through.
    QTest::newRow("one pixel smaller") << QSize(6, 3) << false << QStringLiteral("Normal map has wrong size!");
    QTest::newRow("not a picture") << QSize(6, 4) << true << QStringLiteral("Failed to load ");
}

void TestImportNormalMap::refusals()
{
    QFETCH(QSize, size);
    QFETCH(bool, garbage);
    QFETCH(QString, text);
    const AngleImage stored(6, 4, AngleImage::Pixel(1, 2));
    Body* body = addBody(mProject.get(), QImage(6, 4, QImage::Format_ARGB32), stored);
    ImportNormalMap filter(mWindow.get());
    FilterHarness harness(&filter);
    harness.activate({body});
    // A valid picture is written first even in the garbage case. Overwriting it keeps the .png
    // name, so the file passes the name filter and fails only when it is decoded.
    QString path = writeMap(size, qRgb(128, 128, 255));
    if (garbage) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no picture here");
        file.close();
        // The message ends with the path, which is known only now, so the data row holds just the
        // beginning.
        text += path;
    }
    filter.fileDialog()->selectFile(path);
    filter.applyClicked();
    QCOMPARE(mBoxes.size(), 1);
    QCOMPARE(mBoxes.first().title, QStringLiteral("Error"));
    QCOMPARE(mBoxes.first().text, text);
    QCOMPARE(mBoxes.first().icon, QMessageBox::Critical);
    // A refusal still closes the filter, but it leaves the map alone and puts nothing on the undo
    // stack.
    QCOMPARE(harness.closed, 1);
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    QCOMPARE(mProject->undoStack()->count(), 0);
}

void TestImportNormalMap::cancelChangesNothing()
{
    const AngleImage stored(6, 4, AngleImage::Pixel(1, 2));
    Body* body = addBody(mProject.get(), QImage(6, 4, QImage::Format_ARGB32), stored);
    ImportNormalMap filter(mWindow.get());
    FilterHarness harness(&filter);
    harness.activate({body});
    // A valid file with a steep colour is selected, so an import that happened in spite of the
    // cancel would change the map.
    filter.fileDialog()->selectFile(writeMap(QSize(6, 4), qRgb(255, 128, 255)));
    filter.fileDialog()->reject();
    QCOMPARE(harness.closed, 1);
    // No preview was ever sent, so there is none to take back.
    QCOMPARE(harness.resets, 0);
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    QVERIFY(mBoxes.isEmpty());
}

void TestImportNormalMap::startFolderIsReadWhenMade()
{
    QDir(mDir.path()).mkpath(QStringLiteral("first"));
    QDir(mDir.path()).mkpath(QStringLiteral("second"));
    // canonicalFilePath resolves symbolic links, which temporary folders often contain, and
    // returns an empty string for a path that does not exist. That is why both folders are made
    // first.
    const QString first = QFileInfo(mDir.filePath(QStringLiteral("first"))).canonicalFilePath();
    const QString second = QFileInfo(mDir.filePath(QStringLiteral("second"))).canonicalFilePath();
    // The setting lives outside this test, so the old value is kept and put back at the end.
    const QString before = GlobalSettings().lastSpriteImportPath();
    GlobalSettings().setLastSpriteImportPath(first);
    ImportNormalMap filter(mWindow.get());
    // The dialog is first asked for after the setting moved on: it still
    // opens where the setting pointed when the filter was made.
    GlobalSettings().setLastSpriteImportPath(second);
    QCOMPARE(QFileInfo(filter.fileDialog()->directory().path()).canonicalFilePath(), first);
    // Two calls must return the same object, or a file selected in one dialog would be missing
    // from the next.
    QCOMPARE(filter.fileDialog(), filter.fileDialog());
    GlobalSettings().setLastSpriteImportPath(before);
}

void TestImportNormalMap::applyBeforeTheDialogWasShown()
{
    const AngleImage stored(6, 4, AngleImage::Pixel(1, 2));
    Body* body = addBody(mProject.get(), QImage(6, 4, QImage::Format_ARGB32), stored);
    ImportNormalMap filter(mWindow.get());
    FilterHarness harness(&filter);
    harness.activate({body});
    // The dialog has not been asked for, so no file is selected. Applying then just closes the
    // filter: no box, no undo step, no change.
    filter.applyClicked();
    QCOMPARE(harness.closed, 1);
    QVERIFY(mBoxes.isEmpty());
    QCOMPARE(body->paintedNormalMap()->image(), stored);
    QCOMPARE(mProject->undoStack()->count(), 0);
}

void TestImportNormalMap::dialogOutlivesNoWindow()
{
    // The window goes first, as the main window's children do.
    {
        auto filter = std::make_unique<ImportNormalMap>(mWindow.get());
        QPointer<QFileDialog> dialog = filter->fileDialog();
        // Deleting the window deletes the dialog as its child, and the QPointer turns null by
        // itself. The filter outlives its dialog here, and destroying it afterwards must not
        // delete the dialog again.
        mWindow.reset();
        QVERIFY(dialog.isNull());
        filter.reset();
    }
    // Without a window the filter deletes its dialog itself.
    QPointer<QFileDialog> dialog;
    {
        ImportNormalMap filter(nullptr);
        dialog = filter.fileDialog();
        QVERIFY(!dialog->parent());
    }
    QVERIFY(dialog.isNull());
}

LUMARETTO_TEST_MAIN(TestImportNormalMap)
#include "tst_importnormalmap.moc"
