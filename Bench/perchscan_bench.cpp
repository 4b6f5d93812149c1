// PerchScan's scan of a feeder job (SANE's test backend, 300 dpi colour A4, its feeder holding
// 10 pages) into a PDF, as a process of its own, beside the pipeline a user would otherwise run:
// `scanimage --batch` writing JPEG pages and `img2pdf` joining them. Counters: the PDF's size
// and the process's peak resident memory (for the pipeline, the larger of its two programs), for
// 2 and for 10 pages.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SANE's test backend, through the dll backend of the real libsane, for this process's children.
void useTestBackend(const QTemporaryDir& folder) {
    QFile dll(folder.filePath(QStringLiteral("dll.conf")));
    dll.open(QIODevice::WriteOnly);
    dll.write("test\n");
    QFile test(folder.filePath(QStringLiteral("test.conf")));
    test.open(QIODevice::WriteOnly);
    test.write("number_of_devices 1\ngeometry_max 300.0\ntest-picture \"Color pattern\"\n");
    setenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()).constData(), 1);
}

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs program to its end with its output to outputPath (none when empty; a file that cannot be
// opened fails the run); its wall time and peak resident memory.
Run runProcess(const char* program, const std::vector<std::string>& arguments,
               const std::string& outputPath = {}) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!outputPath.empty() && !std::freopen(outputPath.c_str(), "w", stdout))
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(program, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

qint64 pdfSize(const QString& folder) {
    const QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return pdfs.isEmpty() ? 0 : QFileInfo(folder + u'/' + pdfs.first()).size();
}

void BM_PerchScanFeederJob(benchmark::State& state) {
    QTemporaryDir sane;
    useTestBackend(sane);
    const std::string pages = std::to_string(state.range(0));
    for (auto _ : state) {
        QTemporaryDir out;
        const Run run = runProcess(PERCH_SCAN_ONCE, {"test:0", pages, out.path().toStdString()},
                                   out.filePath(QStringLiteral("printed")).toStdString());
        if (!run.ok) {
            state.SkipWithError("the scan failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        QFile printed(out.filePath(QStringLiteral("printed")));
        printed.open(QIODevice::ReadOnly);
        const QString pdf = QString::fromLocal8Bit(printed.readAll()).trimmed();
        state.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
        state.counters["peak_rss_kib"] = static_cast<double>(run.peakKiB);
    }
}
BENCHMARK(BM_PerchScanFeederJob)
    ->Arg(2)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// scanimage's batch scan of the whole feeder into JPEG files, then img2pdf.
void BM_ScanimageAndImg2pdf(benchmark::State& state) {
    QTemporaryDir sane;
    useTestBackend(sane);
    for (auto _ : state) {
        QTemporaryDir out;
        const std::string pattern = out.filePath(QStringLiteral("page%03d.jpg")).toStdString();
        const Run scan =
            runProcess("scanimage", {"-d", "test:0", "--source", "Automatic Document Feeder",
                                     "--mode", "Color", "--resolution", "300", "-x", "210", "-y",
                                     "297", "--format=jpeg", "--batch=" + pattern});
        QStringList jpegs = QDir(out.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        std::vector<std::string> arguments;
        for (const QString& jpeg : jpegs)
            arguments.push_back(out.filePath(jpeg).toStdString());
        arguments.push_back("-o");
        arguments.push_back(out.filePath(QStringLiteral("out.pdf")).toStdString());
        const Run join = runProcess("img2pdf", arguments);
        if (!join.ok || jpegs.size() != 10) {
            state.SkipWithError("scanimage or img2pdf failed");
            return;
        }
        state.SetIterationTime(scan.seconds + join.seconds);
        state.counters["pdf_bytes"] = static_cast<double>(pdfSize(out.path()));
        state.counters["peak_rss_kib"] = static_cast<double>(std::max(scan.peakKiB, join.peakKiB));
    }
}
BENCHMARK(BM_ScanimageAndImg2pdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
