// Cost of a struct form bound to a thousand bodies: one bulk change of all
// their names, then the form's refresh on the next turn of the event loop,
// against the same bulk change on a document that no editor watches,
// measured in the same run.

#include "project/body.h"
#include "project/project.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertydescriptionstring.h"
#include "properties/values/propertylistt.h"
#include "properties/values/propertystring.h"
#include "widgets/propertystringedit.h"
#include "widgets/propertystructedit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <memory>

namespace {

constexpr int bodyCount = 1000;

struct Scene
{
    Scene()
    {
        for (int i = 0; i < bodyCount; ++i) {
            auto* body = new Body(&project);
            body->name()->setValueWithoutUndoAndAnnounceChange(QStringLiteral("body %1").arg(i));
            project.bodies()->addWithoutUndo(body);
            structs.append(body);
        }
    }
    // Every body gets the same new name inside one bulk macro, as a
    // multi-selection edit does.
    void bulkRename(int round)
    {
        const QString name = QStringLiteral("round %1").arg(round);
        GUndoStack::MacroBlock block = project.undoStack()->createMacroBlock(QStringLiteral("rename"), true);
        for (PropertyStruct* s : std::as_const(structs))
            static_cast<Body*>(s)->name()->setValue(name, QStringLiteral("'Name' change"));
    }
    Project project;
    QList<PropertyStruct*> structs;
};

PropertyDescriptionString& nameDescription()
{
    static PropertyDescriptionString d(QStringLiteral("name"), QStringLiteral("Name"), QString());
    return d;
}

template <typename F>
double bestMs(F&& f, int runs = 5)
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

void BM_RefreshStructEditOverBodies(benchmark::State& state)
{
    Scene plain;
    int plainRound = 0;
    const double referenceMs = bestMs([&] {
        plain.bulkRename(++plainRound);
        QCoreApplication::processEvents();
    });

    Scene bound;
    QWidget parent;
    PropertyStructEdit form(&parent, {&nameDescription()}, &bound.project);
    form.setProperties(bound.structs);
    auto* field = static_cast<PropertyStringEdit*>(form.editor(QStringLiteral("name")))->lineEdit();
    int round = 0;
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bound.bulkRename(++round);
        QCoreApplication::processEvents();
        const auto t1 = std::chrono::steady_clock::now();
        totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++runs;
        if (field->text() != QStringLiteral("round %1").arg(round))
            state.SkipWithError("the form did not refresh");
    }
    state.counters["reference_ms"] = referenceMs;
    state.counters["ratio_to_reference"] = totalMs / runs / referenceMs;
}
BENCHMARK(BM_RefreshStructEditOverBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BindStructEditToBodies(benchmark::State& state)
{
    Scene scene;
    QWidget parent;
    PropertyStructEdit form(&parent, {&nameDescription()}, &scene.project);
    // Reference: reading every bound value once, which a refresh must do anyway.
    const double referenceMs = bestMs([&] {
        int same = 0;
        const QString first = static_cast<Body*>(scene.structs.first())->name()->value();
        for (PropertyStruct* s : std::as_const(scene.structs))
            same += static_cast<Body*>(s)->name()->value() == first;
        benchmark::DoNotOptimize(same);
    });
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        form.setProperties(scene.structs);
        form.setProperties({});
        const auto t1 = std::chrono::steady_clock::now();
        totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++runs;
    }
    state.counters["reference_ms"] = referenceMs;
    state.counters["ratio_to_reference"] = totalMs / runs / referenceMs;
}
BENCHMARK(BM_BindStructEditToBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
