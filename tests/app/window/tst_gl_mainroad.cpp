#include "lumarettotestapp.h"
#include "window/lumarettoapplication.h"
#include "window/mainwindow.h"
#include "window/normalmapeditor.h"
#include "window/publishdialog.h"
#include "window/toolssidebar.h"

#include "control/projectcontroller.h"
#include "editor/glgraphicslight.h"
#include "editor/normalmapeditorscene.h"
#include "editor/normalmapeditorview.h"
#include "editor/spriteitem.h"
#include "imaging/normalmapper.h"
#include "project/body.h"
#include "project/itemselectionmodel.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertybool.h"
#include "tools/filters/filter.h"
#include "tools/painttoolheightbrush.h"
#include "widgets/gaction.h"
#include "widgets/gmodaldialogs.h"
#include "widgets/gwidgetstyles.h"

#include "testmain.h"

#include <QMenu>
#include <QDeadlineTimer>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using testsupport::menuTexts;

namespace {

// An opaque 64x64 sprite with some texture, so that light on a bump shows.
QString writeSprite(const QDir& dir, const QString& name)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(190, 190, 180));
    QPainter painter(&image);
    painter.setPen(QColor(150, 150, 140));
    for (int x = 0; x < 64; x += 8)
        painter.drawLine(x, 0, x, 63);
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// Sum of the colour differences over a rectangle of two frames of one size.
qint64 difference(const QImage& a, const QImage& b, const QRect& rect)
{
    qint64 sum = 0;
    const QRect area = rect & a.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum;
}

} // namespace

// The program's main road in one window: add a sprite, paint on it with a
// real tool through the editor, see the lit preview change, save, reopen and
// export its normals.
class TestGlMainRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QList<GModalDialogs::MessageBox> mBoxes;
    QStringList mFileAnswers;

    MainWindow* newWindow()
    {
        auto* window = new MainWindow();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

    // A frame drawn after everything asked for so far.
    static QImage freshFrame(NormalMapEditorScene* scene, QOpenGLWidget* gl)
    {
        const int before = scene->frameCount();
        scene->update();
        if (!QTest::qWaitFor([&] { return scene->frameCount() > before + 1; }, 5000))
            return QImage();
        return gl->grabFramebuffer();
    }

    void mouse(NormalMapEditorView* view, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }

    void saveShots(MainWindow* window, const QString& stem)
    {
        const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        const QPalette original = QApplication::palette();
        QApplication::setPalette(QPalette(QColor(0xec, 0xec, 0xec)));
        GWidgetStyles::updateWidgetStyles();
        QTest::qWait(100);
        window->grab().save(QDir(folder).filePath(stem + QStringLiteral("-light.png")));
        QApplication::setPalette(GWidgetStyles::customDarkPalette());
        GWidgetStyles::updateWidgetStyles();
        QTest::qWait(100);
        window->grab().save(QDir(folder).filePath(stem + QStringLiteral("-dark.png")));
        QApplication::setPalette(original);
        GWidgetStyles::updateWidgetStyles();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        GModalDialogs::setMessageBoxResponder([this](const GModalDialogs::MessageBox& box) {
            mBoxes.append(box);
            return QMessageBox::Ok;
        });
        GModalDialogs::setFileNameResponder([this](const GModalDialogs::FileNameRequest&) {
            return mFileAnswers.isEmpty() ? QString() : mFileAnswers.takeFirst();
        });
        // The export asks once for its folder and suffix; the proposal "_n" is taken.
        GModalDialogs::setDialogResponder([](QDialog& dialog) {
            return qobject_cast<PublishDialog*>(&dialog) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }

    void init()
    {
        mBoxes.clear();
        mFileAnswers.clear();
    }

    void paintSeeSaveReopenExport()
    {
        std::unique_ptr<MainWindow> window(newWindow());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        (void)QTest::qWaitForWindowActive(window.get(), 2000);

        // Add a sprite: it becomes the one shown in the editor.
        const QString spritePath = writeSprite(QDir(mDir.path()), QStringLiteral("hero.png"));
        window->addSprites({spritePath});
        QVERIFY(mBoxes.isEmpty());
        QCOMPARE(window->project()->bodies()->count(), 1);
        Body* body = window->project()->bodies()->at(0);
        NormalMapEditorScene* scene = window->editor()->scene();
        NormalMapEditorView* view = window->editor()->view();
        QOpenGLWidget* gl = view->glWidget();
        if (!gl->context() || !gl->context()->isValid())
            QSKIP("No OpenGL context on this display");
        QCOMPARE(scene->spriteItems().size(), 1);
        SpriteItem* item = scene->currentSprite();
        QVERIFY(item);

        // The height brush, chosen with its button in the tools sidebar.
        ToolsSidebar* sidebar = window->toolsSidebar();
        auto* button = sidebar->findChild<QToolButton*>(QStringLiteral("mHeightBrush"));
        QVERIFY(button && button->isEnabled());
        button->click();
        auto* brush = dynamic_cast<PaintToolHeightBrush*>(scene->activeTool());
        QVERIFY(brush);
        QVERIFY(brush->action()->isChecked());

        // A light off to the upper left makes slopes brighter or darker than the flat sprite.
        scene->light()->setNextPos(item->pos() + QPointF(-30, -30));
        QTRY_COMPARE(scene->light()->pos(), item->pos() + QPointF(-30, -30));

        // The painted cursor follows the pointer: both frames have it in the same place, off the sprite.
        const qreal ratio = gl->devicePixelRatioF();
        const QPoint away = view->mapFromScene(item->pos() + QPointF(140, 100));
        auto toFrame = [&](const QPointF& spritePos) {
            return (QPointF(view->mapFromScene(item->pos() + spritePos)) * ratio).toPoint();
        };
        mouse(view, QEvent::MouseMove, away, Qt::NoButton, Qt::NoButton);
        const QImage before = freshFrame(scene, gl);
        QVERIFY(!before.isNull());
        const AngleImage original = body->paintedNormalMap()->image();

        // One stroke across the middle.
        const QList<QPointF> stroke{QPointF(20.5, 32.5), QPointF(26.5, 32.5), QPointF(32.5, 32.5),
                                    QPointF(38.5, 32.5), QPointF(44.5, 32.5)};
        mouse(view, QEvent::MouseButtonPress, view->mapFromScene(item->pos() + stroke.first()), Qt::LeftButton,
              Qt::LeftButton);
        for (const QPointF& p : stroke.mid(1))
            mouse(view, QEvent::MouseMove, view->mapFromScene(item->pos() + p), Qt::NoButton, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, view->mapFromScene(item->pos() + stroke.last()), Qt::LeftButton,
              Qt::NoButton);
        mouse(view, QEvent::MouseMove, away, Qt::NoButton, Qt::NoButton);

        QCOMPARE(window->project()->undoStack()->undoText(), QStringLiteral("Height"));
        QTRY_VERIFY(!(body->paintedNormalMap()->image() == original));
        const AngleImage painted = body->paintedNormalMap()->image();
        QCOMPARE(painted.size(), QSize(64, 64));
        // The brush (30 wide) reaches above and below the stroke; the corners stay flat.
        QVERIFY(!(painted.pixel(32, 22) == AnglePixel()));
        QVERIFY(!(painted.pixel(32, 42) == AnglePixel()));
        QCOMPARE(painted.pixel(2, 2), AnglePixel());
        QCOMPARE(painted.pixel(61, 61), AnglePixel());

        // The lit preview shows the bump where it was painted and nothing new elsewhere.
        const QRect stroked = QRect(toFrame(QPointF(22, 20)), toFrame(QPointF(43, 45)));
        const QRect corner = QRect(toFrame(QPointF(1, 1)), toFrame(QPointF(6, 6)));
        // Each try waits for a frame of its own, so the tries are bounded by
        // the clock, not by a count of short sleeps.
        QImage after;
        QDeadlineTimer deadline(20000);
        do {
            after = freshFrame(scene, gl);
        } while ((after.isNull() || difference(before, after, stroked) <= 20 * stroked.width() * stroked.height())
                 && !deadline.hasExpired());
        QVERIFY(!after.isNull());
        QVERIFY(difference(before, after, stroked) > 20 * stroked.width() * stroked.height());
        QCOMPARE(difference(before, after, corner), qint64(0));
        saveShots(window.get(), QStringLiteral("mainroad"));

        // Save as a project bundle.
        const QString projectPath = QDir(mDir.path()).filePath(QStringLiteral("road.lmp"));
        mFileAnswers.append(projectPath);
        window->saveAs();
        QVERIFY(mBoxes.isEmpty());
        QCOMPARE(window->fileName(), projectPath);
        QVERIFY(!window->isModified());
        window.reset();

        // Reopen it: the painted map is back bit for bit.
        std::unique_ptr<MainWindow> reopened(newWindow());
        QVERIFY(reopened->loadFile(projectPath));
        QCOMPARE(reopened->project()->bodies()->count(), 1);
        Body* loaded = reopened->project()->bodies()->at(0);
        QCOMPARE(loaded->paintedNormalMap()->image(), painted);
        QVERIFY(reopened->exportNormalsAction()->isEnabled());

        // Export the normals: the PNG holds the map's normals.
        reopened->exportNormalsAction()->trigger();
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().text, QStringLiteral("Exported 1 normal maps"));
        const QString exported = QDir(mDir.path()).filePath(QStringLiteral("hero_n.png"));
        QImage read(exported);
        QVERIFY(!read.isNull());
        read = read.convertToFormat(QImage::Format_RGB32);
        QImage expected(64, 64, QImage::Format_RGB32);
        NormalMapper::angleImageToNormalMap(painted, expected, QRect(), reopened->project()->invertYAxis()->value(),
                                            reopened->project()->zAxis8Bit()->value());
        QCOMPARE(read, expected);
        // Flat where nothing was painted, tilted on the bump's flanks.
        QCOMPARE(qRed(read.pixel(2, 2)), 128);
        QCOMPARE(qGreen(read.pixel(2, 2)), 128);
        QVERIFY(qBlue(read.pixel(2, 2)) > 250);
        QVERIFY(std::abs(qGreen(read.pixel(32, 22)) - 128) > 10);
        QVERIFY(std::abs(qGreen(read.pixel(32, 42)) - 128) > 10);
    }

    void sidebarInTheWindow()
    {
        std::unique_ptr<MainWindow> window(newWindow());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ToolsSidebar* sidebar = window->toolsSidebar();
        QVERIFY(sidebar);
        QCOMPARE(window->toolsPane(), static_cast<QWidget*>(sidebar));

        // The menus carry the tools: the import in File, the rest in Draw.
        const QStringList file = menuTexts(window->fileMenu());
        QCOMPARE(file.count(QStringLiteral("Import normal map...")), 1);
        // Draw: the drawing tools, the two filters, select all, the selection tools.
        const QList<QAction*> draw = window->drawMenu()->actions();
        QList<QAction*> expected;
        for (int index : {0, 1, 2, 3, 4, 5, 10, 11})
            expected.append(sidebar->paintTools().at(index)->action());
        expected.append(nullptr);
        expected.append(sidebar->filters().at(0)->action());
        expected.append(sidebar->filters().at(1)->action());
        expected.append(nullptr);
        expected.append(window->selectAllAction());
        for (int index : {6, 7, 8, 9})
            expected.append(sidebar->paintTools().at(index)->action());
        QVERIFY(draw.size() > expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            if (expected.at(i))
                QCOMPARE(draw.at(i), expected.at(i));
            else
                QVERIFY(draw.at(i)->isSeparator());
        }
        QCOMPARE(menuTexts(window->drawMenu()).at(expected.size()), QStringLiteral("Deselect "));

        // Two sprites selected: only what works on both is enabled, also after
        // a filter has locked and unlocked the window.
        window->addSprites({writeSprite(QDir(mDir.path()), QStringLiteral("a.png")),
                            writeSprite(QDir(mDir.path()), QStringLiteral("b.png"))});
        QSet<Property*> both{window->project()->bodies()->at(0), window->project()->bodies()->at(1)};
        window->projectController()->itemSelectionModel()->setSelectedProperties(both);
        auto enabledTools = [sidebar] {
            QStringList enabled;
            for (PaintTool* tool : sidebar->paintTools())
                if (tool->action()->isEnabled())
                    enabled.append(tool->action()->text());
            for (Filter* filter : sidebar->filters())
                if (filter->action()->isEnabled())
                    enabled.append(filter->action()->text());
            return enabled;
        };
        saveShots(window.get(), QStringLiteral("notool"));
        const QStringList allowed = enabledTools();
        QCOMPARE(allowed.size(), 3);
        QCOMPARE(allowed.first(), QStringLiteral("Move sprites"));

        Filter* bevel = sidebar->filters().at(0);
        bevel->action()->trigger();
        QVERIFY(!window->saveAction()->isEnabled());
        QCOMPARE(enabledTools().size(), 0);
        bevel->discardClicked();
        QVERIFY(window->saveAction()->isEnabled());
        QCOMPARE(enabledTools(), allowed);
        // The discarded run left the maps as they were.
        QVERIFY(!window->project()->undoStack()->undoText().contains(QStringLiteral("rim")));

        // For a look at every tool's settings in both schemes.
        const QString folder = qEnvironmentVariable("LUMARETTO_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            window->projectController()->itemSelectionModel()->setSelectedProperties(
                {window->project()->bodies()->at(0)});
            const QPalette original = QApplication::palette();
            for (const bool dark : {false, true}) {
                QApplication::setPalette(dark ? GWidgetStyles::customDarkPalette() : QPalette(QColor(0xec, 0xec, 0xec)));
                GWidgetStyles::updateWidgetStyles();
                for (int i = 0; i < sidebar->paintTools().size(); ++i) {
                    sidebar->paintTools().at(i)->action()->trigger();
                    QTest::qWait(20);
                    sidebar->grab().save(QDir(folder).filePath(
                        QStringLiteral("tool%1-%2.png").arg(i).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                }
            }
            QApplication::setPalette(original);
            GWidgetStyles::updateWidgetStyles();
        }
    }
};

int main(int argc, char** argv)
{
    return testsupport::runInLumarettoApplication<TestGlMainRoad>(argc, argv);
}

#include "tst_gl_mainroad.moc"
