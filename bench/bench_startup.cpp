// Start-up of the program's window: the OpenGL check plus building, showing
// and exposing a MainWindow with a new project, against building, showing and
// exposing a bare QMainWindow, and one holding only an OpenGL widget, in the
// same run. And adding 200 small sprites to a shown window (bodies, list
// rows, undo step), against reading the same files with the image loader
// alone. Needs an X server (xvfb-run).

#include "window/lumarettoapplication.h"
#include "window/mainwindow.h"

#include "imageio/imageloader.h"
#include "imaging/largebuffers.h"
#include "project/body.h"
#include "project/project.h"
#include "properties/undo/gundostack.h"
#include "widgets/gmodaldialogs.h"

#include <benchmark/benchmark.h>

#include <QMainWindow>
#include <QOpenGLWidget>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>

namespace {

template <typename F>
double bestMs(F&& f, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

template <typename Window>
void showAndClose(Window* window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        std::fputs("window was not exposed\n", stderr);
    window->close();
    delete window;
    QCoreApplication::processEvents();
}

void bareWindow()
{
    auto* window = new QMainWindow();
    window->resize(1024, 700);
    showAndClose(window);
}

// The same bare window with an OpenGL widget in its centre: the first show
// of a window that composes OpenGL content is most of what the program's
// window costs (on Mesa's llvmpipe at least).
void bareOpenGLWindow()
{
    auto* window = new QMainWindow();
    window->setCentralWidget(new QOpenGLWidget(window));
    window->resize(1024, 700);
    showAndClose(window);
}

void programWindow()
{
    if (!LumarettoApplication::requiredOpenGLFeaturesAvailable())
        std::fputs("OpenGL check failed\n", stderr);
    auto* window = new MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    showAndClose(window);
}

void BM_StartupToFirstWindow(benchmark::State& state)
{
    const double referenceMs = bestMs(bareWindow, 5);
    const double openGLReferenceMs = bestMs(bareOpenGLWindow, 5);
    const double openGLCheckMs = bestMs([] { LumarettoApplication::requiredOpenGLFeaturesAvailable(); }, 5);
    double totalMs = 0;
    double bestProgramMs = 1e30;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        programWindow();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        totalMs += ms;
        bestProgramMs = std::min(bestProgramMs, ms);
        ++runs;
    }
    // The references are best runs; the ratios compare best with best, so a
    // busy machine does not count against the program alone.
    state.counters["window_ms"] = totalMs / runs;
    state.counters["window_best_ms"] = bestProgramMs;
    state.counters["bare_qmainwindow_ms"] = referenceMs;
    state.counters["opengl_check_ms"] = openGLCheckMs;
    state.counters["ratio"] = bestProgramMs / referenceMs;
    state.counters["bare_opengl_window_ms"] = openGLReferenceMs;
    state.counters["ratio_to_opengl_window"] = bestProgramMs / openGLReferenceMs;
}
BENCHMARK(BM_StartupToFirstWindow)->Iterations(10)->Unit(benchmark::kMillisecond);

QStringList makeSprites(const QTemporaryDir& dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 200, 220));
        painter.drawEllipse(2, 2, 28, 28);
        painter.end();
        const QString path = dir.filePath(QStringLiteral("sprite%1.png").arg(i, 3, 10, QLatin1Char('0')));
        image.save(path);
        paths.append(path);
    }
    return paths;
}

// Counts the frames a window composes: each update request of the top-level
// window repaints and flushes what is dirty.
class FrameCounter : public QObject
{
public:
    explicit FrameCounter(QWidget* window) : mWindow(window) { window->installEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mWindow && event->type() == QEvent::UpdateRequest)
            ++frames;
        return false;
    }

private:
    QWidget* mWindow;
};

void BM_Add200Sprites(benchmark::State& state)
{
    QTemporaryDir dir;
    const QStringList paths = makeSprites(dir, 200);
    const double referenceMs = bestMs(
        [&paths] {
            for (const QString& path : paths) {
                const QImage image = QtUniversalImageLoader::ImageLoader::instance()->read(
                    path, QtUniversalImageLoader::ReadOptions(), nullptr);
                benchmark::DoNotOptimize(image.constBits());
            }
        },
        3);
    auto* window = new MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QTest::qWaitForWindowExposed(window);
    double totalMs = 0;
    double callMs = 0;
    double repaintMs = 1e30;
    double bestAddMs = 1e30;
    int frames = 0;
    int runs = 0;
    FrameCounter counter(window);
    // The frame the first show may still have pending is not the add's.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const int framesBefore = counter.frames;
        const auto t0 = std::chrono::steady_clock::now();
        window->addSprites(paths);
        const auto t1 = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        const auto t2 = std::chrono::steady_clock::now();
        frames += counter.frames - framesBefore;
        totalMs += std::chrono::duration<double, std::milli>(t2 - t0).count();
        callMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bestAddMs = std::min(bestAddMs, std::chrono::duration<double, std::milli>(t2 - t0).count());
        ++runs;
        if (window->project()->bodies()->count() != 200)
            std::fprintf(stderr, "%d of 200 sprites added\n", window->project()->bodies()->count());
        state.PauseTiming();
        // What one frame of the whole window costs with the sprites added: the
        // least the events after an add can cost.
        repaintMs = std::min(repaintMs, bestMs(
                                            [window] {
                                                window->update();
                                                for (QWidget* child : window->findChildren<QWidget*>())
                                                    child->update();
                                                QCoreApplication::processEvents();
                                            },
                                            3));
        // The selection of the first new body is a step of its own.
        while (window->project()->bodies()->count() > 0 && window->project()->undoStack()->canUndo())
            window->project()->undoStack()->undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    delete window;
    const double ms = totalMs / runs;
    state.counters["add_ms"] = ms;
    // The call itself, and the events it left (list rows, the editor's repaint).
    state.counters["call_ms"] = callMs / runs;
    state.counters["events_ms"] = ms - callMs / runs;
    state.counters["frames"] = double(frames) / runs;
    state.counters["window_repaint_ms"] = repaintMs;
    state.counters["loader_alone_ms"] = referenceMs;
    state.counters["ratio"] = ms / referenceMs;
    // The reference is a best run: on a busy machine compare best with best too.
    state.counters["add_best_ms"] = bestAddMs;
    state.counters["ratio_best"] = bestAddMs / referenceMs;
}
BENCHMARK(BM_Add200Sprites)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program does, before any thread starts; the references run in the same process.
    LargeBuffers::keepFreedBuffers();
    QStandardPaths::setTestModeEnabled(true);
    LumarettoApplication app(argc, argv);
    if (!app.isUsable())
        return 1;
    // The launch asks for usage-data consent and opens a first window; neither
    // is what is measured here.
    GModalDialogs::setDialogResponder([](QDialog&) { return int(QDialog::Rejected); });
    QTest::qWaitFor([&app] { return app.mainWindowCount() > 0; }, 2000);
    for (GMainWindow* window : app.mainWindows())
        window->close();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
