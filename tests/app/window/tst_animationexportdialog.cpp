/*
 * Drives an AnimationExportDialog on a real Project: its size helpers, its layout, the preview and
 * the undo steps it leaves behind. A changed setting goes to the dialog's worker, which renders a
 * GIF in the background; the result then plays as a movie in the preview label, and its byte count
 * appears in the size label. Tests therefore call waitForPreview() before they look at a movie.
 * Tests that call execute() first put functions into mSteps, and the responder set in init() runs
 * them on the open dialog in place of a user.
 */
#include "window/animationexportdialog.h"

#include "control/imageexporter.h"
#include "project/animationexport.h"
#include "project/body.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyint.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/propertycoloredit.h"
#include "widgets/propertyintedit.h"
#include "widgets/propertystructedit.h"

#include "testmain.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QSignalSpy>

#include <functional>

namespace {

// Mean absolute difference per channel over the whole image, alpha ignored.
double meanDifference(const QImage& a, const QImage& b)
{
    // RGB32 gives four bytes per pixel, which lets the scan lines below be read as QRgb whatever
    // format came in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Images of different size get a huge value rather than an error, so the check against a small
    // limit fails by itself.
    if (x.size() != y.size())
        return 1e9;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
        }
    }
    // Dividing by three channels per pixel gives a mean: images that differ by 6 in red alone
    // yield 2. The leading 3.0 also makes the whole product a double.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

class TestAnimationExportDialog : public QObject
{
    Q_OBJECT
private:
    // The dialogs take a share of this pointer too, so resetting it does not end the project while
    // a dialog is alive.
    QSharedPointer<Project> mProject;
    // Each call of the dialog responder runs the next step on the shown dialog.
    QList<std::function<int(AnimationExportDialog&)>> mSteps;

    // Adds a body with a sprite of one plain colour. It bypasses the undo stack, because
    // acceptWithoutChangesLeavesNoStep() expects a clean stack after this setup.
    Body* addBody(const QSize& size, const QColor& colour = QColor(200, 120, 40))
    {
        auto* body = new Body(mProject.get());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        body->sprite()->setLoadedImage(image);
        mProject->bodies()->addWithoutUndo(body);
        return body;
    }

    static bool waitForPreview(AnimationExportDialog& dialog)
    {
        // All three conditions are needed. An idle worker may still have a render queued, and an
        // idle worker with an empty queue may have failed without ever giving a preview. Waiting
        // keeps the event loop turning, so results from the worker can reach the dialog; after 20
        // seconds the answer is false.
        return QTest::qWaitFor([&dialog] {
            return !dialog.worker()->isRunning() && dialog.worker()->queue().isEmpty() && dialog.previewRunning();
        }, 20000);
    }

    static PropertyIntEdit* intEditor(AnimationExportDialog& dialog, const char* name)
    {
        // The cast is unchecked, so the name must be that of an integer setting. The background
        // colour has an editor of another type and is cast where it is used.
        return static_cast<PropertyIntEdit*>(dialog.settingsEditor()->editor(QString::fromLatin1(name)));
    }

    // The lit frame the export renders for frame i, on the background colour.
    static QImage expectedFrame(const ImageExporter::AnimationParams& p, int i)
    {
        // Uses the dialog's own parameters, so a difference from the preview comes from rendering
        // or encoding and not from other inputs.
        const QImage lit = ImageExporter::renderLitSprite(
            p.spriteImage, p.normalMap, p.lightColor, p.brightness,
            ImageExporter::rotatedOffset(p.lightOffset, i, p.numFrames), p.lightHeight, p.ambientColor);
        return ImageExporter::addBackgroundColor(lit, p.backgroundColor);
    }

private slots:
    void init()
    {
        // A new project for each test brings back the default settings that several tests compare
        // with, such as speed 5 and 12 frames.
        mProject = QSharedPointer<Project>::create();
        mSteps.clear();
        // Each dialog takes one step from the front of the list, and the step's return value
        // becomes the dialog's result. A dialog of another type, or one without a step left, is
        // rejected at once so that no test hangs waiting for a user.
        GModalDialogs::setDialogResponder([this](QDialog& dialog) {
            auto* animation = qobject_cast<AnimationExportDialog*>(&dialog);
            if (!animation || mSteps.isEmpty())
                return int(QDialog::Rejected);
            return mSteps.takeFirst()(*animation);
        });
    }
    void cleanup()
    {
        // The responder captures this test object and uses its steps, so it is removed before the
        // project goes.
        GModalDialogs::setDialogResponder({});
        mProject.reset();
    }

    void imageSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << QStringLiteral("Image size: 0 kB");
        QTest::newRow("just under one KiB") << qint64(1023) << QStringLiteral("Image size: 0 kB");
        QTest::newRow("one KiB") << qint64(1024) << QStringLiteral("Image size: 1 kB");
        QTest::newRow("rounded down") << qint64(2047) << QStringLiteral("Image size: 1 kB");
        QTest::newRow("two KiB") << qint64(2048) << QStringLiteral("Image size: 2 kB");
        QTest::newRow("one MiB") << qint64(1 << 20) << QStringLiteral("Image size: 1024 kB");
        // The cast comes before the shift because 5 << 30 does not fit into a 32-bit int. The text
        // must show 5 x 1024 x 1024 = 5242880.
        QTest::newRow("over 2 GiB") << (qint64(5) << 30) << QStringLiteral("Image size: 5242880 kB");
    }
    void imageSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(AnimationExportDialog::imageSizeText(bytes), text);
    }

    void previewSizeFitsIntoTheLabel_data()
    {
        QTest::addColumn<QSize>("sprite");
        QTest::addColumn<QSize>("shown");
        // The longer side decides the factor: 800 has to shrink to 400, so 200 becomes 100.
        // Sprites within the limit are not enlarged, as the 300 x 300 row shows.
        QTest::newRow("wide") << QSize(800, 200) << QSize(400, 100);
        QTest::newRow("tall") << QSize(150, 600) << QSize(100, 400);
        QTest::newRow("small square") << QSize(300, 300) << QSize(300, 300);
        QTest::newRow("exactly the limit") << QSize(400, 400) << QSize(400, 400);
        // 20 x 400 / 401 is about 19.95 and is expected as 19, so the shorter side is rounded
        // down.
        QTest::newRow("one pixel over") << QSize(401, 20) << QSize(400, 19);
    }
    void previewSizeFitsIntoTheLabel()
    {
        QFETCH(QSize, sprite);
        QFETCH(QSize, shown);
        QCOMPARE(AnimationExportDialog::previewSize(sprite), shown);
    }

    void formAndFirstPreview()
    {
        Body* body = addBody(QSize(64, 48));
        // Set before the dialog exists, so the first render already uses six frames.
        mProject->animationExport()->numFrames()->setValueWithoutUndoAndAnnounceChange(6);
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF(30, -10));
        QCOMPARE(dialog.objectName(), QStringLiteral("AnimationExportDialog"));
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.settingsEditor()->propertyNames(),
                 (QStringList{"speed", "num_frames", "num_colors", "background_color"}));
        QStringList labels;
        for (QLabel* label : dialog.settingsEditor()->labels())
            labels.append(label->text());
        QCOMPARE(labels, (QStringList{"Rotation speed", "Number of frames", "Number of colors", "Background color"}));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("label_4")));
        QCOMPARE(dialog.previewLabel()->objectName(), QStringLiteral("mPreview"));
        QCOMPARE(dialog.previewLabel()->maximumSize(), QSize(400, 400));

        // The render runs on the worker; until it ends the dialog says so.
        QCOMPARE(dialog.sizeLabel()->text(), QStringLiteral("Updating preview image..."));
        // The preview label keeps its plain text until there is a movie to show.
        QCOMPARE(dialog.previewLabel()->text(), QStringLiteral("Preview:"));
        QVERIFY(waitForPreview(dialog));
        const QByteArray gif = dialog.worker()->lastResult();
        QCOMPARE(dialog.sizeLabel()->text(), AnimationExportDialog::imageSizeText(gif.size()));
        QCOMPARE(dialog.previewLabel()->movie(), dialog.movie());

        // The preview is the very file the export writes.
        QBuffer exported;
        // Exports again with the dialog's parameters and compares byte for byte, which holds only
        // if equal parameters give equal files.
        QVERIFY(ImageExporter::exportLitAnimation(dialog.parameters(), exported));
        QCOMPARE(gif, exported.data());
        QCOMPARE(dialog.parameters().lightOffset, QPointF(30, -10));
    }

    void previewPlaysTheLitFrames()
    {
        Body* body = addBody(QSize(64, 48));
        mProject->animationExport()->numFrames()->setValueWithoutUndoAndAnnounceChange(8);
        mProject->animationExport()->backgroundColor()->setValueWithoutUndoAndAnnounceChange(QColor(10, 60, 10));
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF(40, 0));
        QVERIFY(waitForPreview(dialog));
        QMovie* movie = dialog.movie();
        QVERIFY(movie->isValid());
        QCOMPARE(movie->state(), QMovie::Running);
        QCOMPARE(movie->frameCount(), 8);
        // Sprites of at most 400 pixels a side play at their own size.
        QVERIFY(!movie->scaledSize().isValid() || movie->scaledSize() == QSize(64, 48));

        // Qt's own GIF reader decodes every frame as the lit sprite under
        // the light at that frame's turn, and no frame looks like its neighbour's.
        const ImageExporter::AnimationParams params = dialog.parameters();
        // The loop picks its frames with jumpToFrame(), so playback is stopped first.
        movie->stop();
        for (int i = 0; i < 8; ++i) {
            QVERIFY(movie->jumpToFrame(i));
            const QImage frame = movie->currentImage();
            QCOMPARE(frame.size(), QSize(64, 48));
            const double own = meanDifference(frame, expectedFrame(params, i));
            // The remainder closes the circle: frame 7 is compared with frame 0, its neighbour in
            // the loop.
            const double next = meanDifference(frame, expectedFrame(params, (i + 1) % 8));
            // Some difference has to be allowed, since a GIF frame holds at most 256 colours. The
            // second check does not depend on that limit: the frame must be closer to its own
            // light position than to the next one.
            QVERIFY2(own < 4.0, qPrintable(QStringLiteral("frame %1 differs by %2").arg(i).arg(own)));
            QVERIFY2(own < next, qPrintable(QStringLiteral("frame %1: %2 vs %3").arg(i).arg(own).arg(next)));
        }

        // The finished signal starts the loop again while a preview is loaded.
        movie->stop();
        // Called directly, so the test need not wait for the movie to play to its end.
        dialog.restartAnimation();
        QCOMPARE(movie->state(), QMovie::Running);
    }

    // Shown, the settings sit left of the playing preview; with
    // LUMARETTO_SCREENSHOT_DIR set the dialog is kept as a picture.
    void shownDialogPlaysBesideTheSettings()
    {
        Body* body = addBody(QSize(120, 90), QColor(60, 140, 200));
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF(50, -20));
        dialog.show();
        // The geometry and the grabbed picture are only useful once the window is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(waitForPreview(dialog));
        // A loaded movie need not have shown a frame yet. Once it has one, the pass through the
        // event loop lets pending layout and paint events run before the picture is taken.
        QTRY_VERIFY(dialog.movie()->currentFrameNumber() >= 0);
        QCoreApplication::processEvents();
        const QImage shot = dialog.grab().toImage();
        const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            shot.save(QDir(folder).filePath(QStringLiteral("animationexportdialog.png")));

        QWidget* settings = dialog.settingsEditor()->widget();
        QVERIFY(settings->isVisible());
        QVERIFY(dialog.sizeLabel()->isVisible());
        QVERIFY(settings->geometry().bottom() <= dialog.sizeLabel()->geometry().top());
        const QRect preview = dialog.previewLabel()->geometry();
        // The form's width is in its own coordinates, so its right edge is mapped into the dialog
        // before it is compared with the preview.
        QVERIFY(settings->mapTo(&dialog, QPoint(settings->width(), 0)).x() <= preview.left());
        QVERIFY(preview.width() >= 120 && preview.height() >= 90);
        // The preview's centre shows the lit sprite's blue, not the dialog's grey.
        const QColor middle = shot.pixelColor(preview.center());
        // The sprite is filled with red 60 and blue 200. The margin of 40 leaves room for the
        // lighting to change both, while a grey pixel has no gap between them at all.
        QVERIFY2(middle.blue() > middle.red() + 40, qPrintable(middle.name()));
    }

    void largeSpritePlaysScaledDown()
    {
        Body* body = addBody(QSize(800, 200));
        mProject->animationExport()->numFrames()->setValueWithoutUndoAndAnnounceChange(4);
        mProject->animationExport()->numColors()->setValueWithoutUndoAndAnnounceChange(32);
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF());
        // Checked before the wait: the display size follows from the sprite alone and is set
        // before a render has arrived.
        QCOMPARE(dialog.movie()->scaledSize(), QSize(400, 100));
        QVERIFY(waitForPreview(dialog));
        QCOMPARE(dialog.movie()->currentImage().size(), QSize(400, 100));
        // Rendered at full size: only the display is scaled.
        QBuffer gif;
        // Reads the size from the GIF data itself, because the movie reports frames already scaled
        // to 400 x 100.
        gif.setData(dialog.worker()->lastResult());
        QCOMPARE(QImageReader(&gif, "gif").size(), QSize(800, 200));
    }

    void settingChangesRenderTheNewestOnly()
    {
        Body* body = addBody(QSize(96, 96));
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF(20, 20));
        // Building the dialog has already started a render, so the three edits below arrive while
        // the worker is busy.
        QVERIFY(dialog.worker()->isRunning());
        QSignalSpy results(dialog.worker(), &AsyncUpdateThreadBase::resultAvailable);
        PropertyIntEdit* frames = intEditor(dialog, "num_frames");
        QVERIFY(frames);
        // No events are processed between these edits, so each later value has to replace the one
        // still waiting.
        frames->setValue(5);
        frames->setValue(7);
        frames->setValue(9);
        QCOMPARE(dialog.sizeLabel()->text(), QStringLiteral("Updating preview image..."));
        // At most one waits behind the running render, with the last value.
        QVERIFY(dialog.worker()->queue().size() <= 1);
        QVERIFY(waitForPreview(dialog));
        // One result may come from the render started with the dialog and one from the last edit.
        // A third would mean that 5 or 7 frames had been rendered as well.
        QVERIFY(results.size() <= 2);
        QCOMPARE(dialog.worker()->lastResultParameters().numFrames, 9);
        QCOMPARE(dialog.movie()->frameCount(), 9);
        QCOMPARE(dialog.sizeLabel()->text(),
                 AnimationExportDialog::imageSizeText(dialog.worker()->lastResult().size()));
    }

    void acceptKeepsTheSettingsAsOneUndoStep()
    {
        Body* body = addBody(QSize(32, 32));
        GUndoStack* stack = mProject->undoStack();
        const int before = stack->count();
        const QColor background(1, 2, 3);
        // The step only runs inside execute() below, so the locals it captures by reference are
        // still alive then.
        mSteps.append([&](AnimationExportDialog& dialog) {
            intEditor(dialog, "speed")->setValue(9);
            intEditor(dialog, "num_frames")->setValue(20);
            static_cast<PropertyColorEdit*>(dialog.settingsEditor()->editor(QStringLiteral("background_color")))
                ->setValue(background);
            // The preview follows the edits made while the dialog is open.
            if (!waitForPreview(dialog) || dialog.worker()->lastResultParameters().numFrames != 20 ||
                dialog.worker()->lastResultParameters().backgroundColor != background)
                return int(QDialog::Rejected);
            // QVERIFY returns without a value and cannot be used in a function returning int. A
            // failed check inside the step is reported as Rejected instead and caught by the
            // comparison of execute() below.
            return int(QDialog::Accepted);
        });
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF());
        QCOMPARE(dialog.execute(), int(QDialog::Accepted));
        const AnimationExport* settings = mProject->animationExport();
        QCOMPARE(settings->speed()->value(), 9);
        QCOMPARE(settings->numFrames()->value(), 20);
        QCOMPARE(settings->backgroundColor()->value(), background);
        // Three settings were edited, yet the stack may grow by one entry only.
        QCOMPARE(stack->count(), before + 1);
        QCOMPARE(stack->undoText(), QStringLiteral("change animation settings"));

        stack->undo();
        // A single undo has to bring back all three defaults together.
        QCOMPARE(settings->speed()->value(), 5);
        QCOMPARE(settings->numFrames()->value(), 12);
        QCOMPARE(settings->backgroundColor()->value(), QColor(0x80, 0x80, 0x80));
    }

    void acceptWithoutChangesLeavesNoStep()
    {
        Body* body = addBody(QSize(32, 32));
        const int before = mProject->undoStack()->count();
        mSteps.append([](AnimationExportDialog&) { return int(QDialog::Accepted); });
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF());
        QCOMPARE(dialog.execute(), int(QDialog::Accepted));
        // Opening and accepting alone must not leave an empty step, which would raise the count
        // and mark the project as changed.
        QCOMPARE(mProject->undoStack()->count(), before);
        QVERIFY(mProject->undoStack()->isClean());
    }

    void cancelKeepsTheEditsAsOneUndoStep()
    {
        Body* body = addBody(QSize(32, 32));
        GUndoStack* stack = mProject->undoStack();
        // Puts a step of its own on the stack before the dialog opens, so the end of the test can
        // show that the dialog's step was not merged with it.
        mProject->lightHeight()->setValue(100, QStringLiteral("light height"));
        const int before = stack->count();
        mSteps.append([&](AnimationExportDialog& dialog) {
            intEditor(dialog, "speed")->setValue(17);
            intEditor(dialog, "num_colors")->setValue(64);
            // Rejecting does not roll the edits back: the values stay in the project, and the user
            // takes them back with undo.
            return int(QDialog::Rejected);
        });
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF());
        QCOMPARE(dialog.execute(), int(QDialog::Rejected));
        // The dialog is done: nothing more is rendered.
        QVERIFY(dialog.worker()->queue().isEmpty());
        QCOMPARE(mProject->animationExport()->speed()->value(), 17);
        QCOMPARE(mProject->animationExport()->numColors()->value(), 64);
        QCOMPARE(stack->count(), before + 1);
        QCOMPARE(stack->undoText(), QStringLiteral("change animation settings"));
        stack->undo();
        QCOMPARE(mProject->animationExport()->speed()->value(), 5);
        QCOMPARE(mProject->animationExport()->numColors()->value(), 256);
        // The step before the dialog is the next one undo takes back.
        stack->undo();
        // The second undo reaches the earlier step and returns the light height from 100 to its
        // default of 32.
        QCOMPARE(mProject->lightHeight()->value(), 32);

        // A render may still be running when execute() returns. Once it has ended, a running
        // worker after the next change could only mean that the closed dialog still reacts to
        // settings.
        dialog.worker()->waitForCompletion();
        mProject->animationExport()->numFrames()->setValue(30, QStringLiteral("frames"));
        QVERIFY(!dialog.worker()->isRunning());
    }

    void failedRenderIsShownAndTheLastPreviewKeepsPlaying()
    {
        Body* body = addBody(QSize(40, 40));
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF(10, 10));
        QVERIFY(waitForPreview(dialog));
        // Kept for comparison: a failed render must leave the last good result in place.
        const QByteArray good = dialog.worker()->lastResult();
        QSignalSpy failures(dialog.worker(), &AsyncUpdateThreadBase::updateFailed);
        // A palette of one colour is more than the GIF writer accepts.
        PropertyInt* colours = mProject->animationExport()->numColors();
        // Sets the property directly instead of through its editor; announceChange() then tells
        // the open dialog about it.
        colours->setValueWithoutUndoAndAnnounceChange(1);
        colours->announceChange();
        QTRY_VERIFY_WITH_TIMEOUT(
            dialog.sizeLabel()->text().startsWith(QStringLiteral("The preview could not be rendered: ")), 20000);
        QVERIFY(!failures.isEmpty());
        // The message has to name the rejected value, here the single colour.
        QVERIFY(dialog.sizeLabel()->text().contains(QStringLiteral("not 1")));
        QVERIFY(dialog.previewRunning());
        QCOMPARE(dialog.movie()->state(), QMovie::Running);
        QCOMPARE(dialog.worker()->lastResult(), good);

        // The next good setting brings the size text back.
        colours->setValueWithoutUndoAndAnnounceChange(128);
        colours->announceChange();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.sizeLabel()->text().startsWith(QStringLiteral("Image size: ")), 20000);
    }

    void spriteWithoutImageFailsWithoutPreview()
    {
        // Built by hand because addBody() would give the sprite an image, and the render is meant
        // to have none.
        auto* body = new Body(mProject.get());
        mProject->bodies()->addWithoutUndo(body);
        AnimationExportDialog dialog(nullptr, mProject, body, QPointF());
        // waitForPreview() is no use here: it needs a running preview and would only time out.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.sizeLabel()->text().startsWith(QStringLiteral("The preview could not")), 20000);
        QVERIFY(!dialog.previewRunning());
        QCOMPARE(dialog.previewLabel()->text(), QStringLiteral("Preview:"));
    }

    void closingWhileRenderingWaitsForTheRender()
    {
        Body* body = addBody(QSize(300, 300));
        // Held by a pointer so that the dialog can be destroyed at a chosen moment, in the middle
        // of a render.
        auto dialog = std::make_unique<AnimationExportDialog>(nullptr, mProject, body, QPointF(50, 0));
        QVERIFY(dialog->worker()->isRunning());
        dialog.reset();
        // The settings are no longer observed by the dialog that is gone.
        mProject->animationExport()->speed()->setValue(3, QStringLiteral("speed"));
    }

    void dialogMayHoldTheLastReferenceToTheProject()
    {
        Body* body = addBody(QSize(40, 40));
        // A QPointer turns null when its widget is destroyed, which shows after the block whether
        // the form went with the dialog.
        QPointer<QWidget> form;
        {
            AnimationExportDialog dialog(nullptr, mProject, body, QPointF(5, 5));
            form = dialog.settingsEditor()->widget();
            QVERIFY(waitForPreview(dialog));
            // From here the dialog's share is what keeps the project alive, and the body with it.
            // Reading the parameters must still work and give the default of 12 frames; the
            // project is then released while the dialog is being destroyed.
            mProject.reset();
            QCOMPARE(dialog.parameters().numFrames, 12);
        }
        QVERIFY(!form);
    }
};

LUMARETTO_TEST_MAIN(TestAnimationExportDialog)
#include "tst_animationexportdialog.moc"
