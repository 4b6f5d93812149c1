// The main of every benchmark program: the test environment (a temporary home, XDG and runtime
// folders) and an offscreen QApplication; the session bus comes from the caller (Bench/run.sh runs
// each under its own).
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid() || !perch::test::setUpTestEnvironment(root.path()))
        return 2;

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
