// The main of every benchmark program: the test environment (a temporary home, XDG and runtime
// folders), a private session bus and a private stand-in for the system bus, and an offscreen
// QApplication. Everything a benchmark starts ends before main returns, also when it is
// interrupted: the bus daemons are its children, ended and waited for last.
#include "Descendants.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    // Whatever this program starts ends with it, also when it fails or is interrupted.
    const perch::test::DescendantKeeper keeper;
    QTemporaryDir root;
    if (!root.isValid() || !perch::test::setUpTestEnvironment(root.path()))
        return 2;
    const perch::test::PrivateBuses buses;
    if (!buses.started())
        return 2;

    // Programs that benchmarks keep running for the whole run are children of the application
    // object, ended when it goes, while the buses still run.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
