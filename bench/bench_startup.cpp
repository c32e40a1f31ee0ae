// Start-up of the program's window: the OpenGL check plus building, showing
// and exposing a MainWindow with a new project, against building, showing and
// exposing a bare QMainWindow in the same run. Needs an X server (xvfb-run).

#include "window/lumarettoapplication.h"
#include "window/mainwindow.h"

#include <benchmark/benchmark.h>

#include <QMainWindow>
#include <QStandardPaths>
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
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        programWindow();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    const double ms = totalMs / runs;
    state.counters["window_ms"] = ms;
    state.counters["bare_qmainwindow_ms"] = referenceMs;
    state.counters["ratio"] = ms / referenceMs;
}
BENCHMARK(BM_StartupToFirstWindow)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    LumarettoApplication app(argc, argv);
    if (!app.isUsable())
        return 1;
    // The launch opens a first window; it is not what is measured here.
    QTest::qWaitFor([&app] { return app.mainWindowCount() > 0; }, 2000);
    for (GMainWindow* window : app.mainWindows())
        window->close();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
