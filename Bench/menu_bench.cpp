// The status menu's costs, each beside its floor in the same run:
// - a refresh with the main application not running (the menu about to open until it is ready),
//   10 and 100 job entries of mixed function types; floor: the bare libplist read of the same
//   preferences file plus filling a bare QMenu with as many actions carrying ready-made 37x16
//   pictures;
// - a refresh of 40 jobs whose picture is one 3000x3000 image file, beside 40 jobs whose picture
//   file is 16x16 ready to draw, as opened again (the file unchanged) and as first opened (the
//   file changed before each refresh); each reports how much the process grew (grownKiB);
// - the controller's start-up, up to its first tick, and the part of it that the menu's pre-built
//   default job items take;
// - choosing a job while the main application runs ('Scan', no reply awaited); floor: a bare
//   no-reply D-Bus call to the same peer on the same bus.
#include "BundleTree.h"
#include "MainAppLog.h"
#include "PreferencesFile.h"
#include "ResidentMemory.h"
#include "RunIdentifiers.h"
#include "Scanner.h"
#include "SettledFiles.h"
#include "TestSupport.h"
#include "agent/ButtonWatcher.h"
#include "agent/MainAppLocator.h"
#include "agent/PerchAppCntlr.h"
#include "menu/StatusMenuPart.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <memory>

namespace {

using perch::Array;
using perch::Dictionary;
using perch::Value;

Value settingsRecord(int entries) {
    Array jobs;
    for (int i = 0; i < entries; ++i) {
        const std::string number = std::to_string(i);
        jobs.emplace_back(
            Dictionary{{"ZBMenu_Num", Value::integer(i == 0 ? -1 : i, 'i')},
                       {"ZBMenu_TitleStr", Value("Scan job " + number)},
                       {"ZBMenu_FuncType", Value::integer(i % 5, 'i')},
                       {"ZBMenu_FuncIcnsPath", Value("/home/user/Scans/Job " + number)},
                       {"ZBMenu_BtnState", Value::integer(i == 0 ? 1 : 0, 'i')}});
    }
    return Value(Dictionary{{"ZB_AppState", Value::integer(0, 'i')},
                            {"ZB_ShowIcnLogInPC", Value::integer(1, 'c')},
                            {"ZB_JobMdlArray", Value(std::move(jobs))}});
}

// 40 jobs of function type 4 whose picture is the file at picturePath.
Value pictureJobsRecord(const QString& picturePath) {
    Array jobs;
    for (int i = 1; i <= 40; ++i)
        jobs.emplace_back(Dictionary{{"ZBMenu_Num", Value::integer(i, 'i')},
                                     {"ZBMenu_TitleStr", Value("Scan job " + std::to_string(i))},
                                     {"ZBMenu_FuncType", Value::integer(4, 'i')},
                                     {"ZBMenu_FuncIcnsPath", Value(picturePath.toStdString())}});
    return Value(Dictionary{{"ZB_AppState", Value::integer(0, 'i')},
                            {"ZB_JobMdlArray", Value(std::move(jobs))}});
}

// The agent's bundle tree, whose agent the controllers are made for, with the simulated scanner
// plugged in.
struct Stage {
    perch::test::BundleTree tree;
    perch::test::MainAppLog log;
    const QString agentPath = tree.makeStandardLayout();
    const perch::agent::MainAppLocator locator{perch::test::BundleTree::bundleAt(agentPath)};
    Stage() {
        perch::test::useDataSources();
        perch::test::setScanner(0, 0);
        perch::bench::letFilesSettle();
    }
    static Stage& shared() {
        static Stage stage;
        return stage;
    }
    static std::optional<perch::Bundle> agent() {
        return perch::test::BundleTree::bundleAt(shared().agentPath);
    }
    bool writePreferences(int entries) {
        return writePreferencesFile(locator.getPlistPath().toStdString(), settingsRecord(entries),
                                    PreferencesFormat::Binary, nullptr);
    }
};

void BM_MenuRefresh(benchmark::State& state) {
    if (!Stage::shared().writePreferences(static_cast<int>(state.range(0)))) {
        state.SkipWithError("cannot write the preferences");
        return;
    }
    PerchAppCntlr controller(Stage::agent());
    controller.init();
    for (auto _ : state)
        controller.menu().menuNeedsUpdate();
    state.counters["items"] = static_cast<double>(controller.menu().items().size());
    controller.applicationWillTerminate({});
}

// A refresh of 40 jobs whose picture is a side x side image file; with changed, the file is
// touched before each refresh (outside the timing), so that each refresh decodes it anew, as the
// first opening does.
void refreshPictureFiles(benchmark::State& state, bool changed) {
    Stage::shared();
    const int side = static_cast<int>(state.range(0));
    const QString picturePath = QDir::homePath() + QStringLiteral("/picture-%1.png").arg(side);
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(picturePath) ||
        !writePreferencesFile(Stage::shared().locator.getPlistPath().toStdString(),
                              pictureJobsRecord(picturePath), PreferencesFormat::Binary, nullptr)) {
        state.SkipWithError("cannot write the picture or the preferences");
        return;
    }
    picture = QImage();
    PerchAppCntlr controller(Stage::agent());
    controller.init();
    const qint64 before = perch::test::residentKiB();
    QFile file(picturePath);
    qint64 second = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            file.open(QIODevice::ReadWrite);
            file.setFileTime(QDateTime::fromSecsSinceEpoch(++second),
                             QFileDevice::FileModificationTime);
            file.close();
            state.ResumeTiming();
        }
        controller.menu().menuNeedsUpdate();
    }
    state.counters["grownKiB"] = static_cast<double>(perch::test::residentKiB() - before);
    controller.applicationWillTerminate({});
}

void BM_MenuRefreshPictureFiles(benchmark::State& state) { refreshPictureFiles(state, false); }
void BM_MenuRefreshChangedPictureFiles(benchmark::State& state) {
    refreshPictureFiles(state, true);
}

void BM_MenuRefreshFloor(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    if (!Stage::shared().writePreferences(entries)) {
        state.SkipWithError("cannot write the preferences");
        return;
    }
    const QByteArray path = QFile::encodeName(Stage::shared().locator.getPlistPath());
    QPixmap picture(37, 16);
    picture.fill(Qt::transparent);
    const QIcon icon(picture);
    QMenu menu;
    for (auto _ : state) {
        QFile file(QString::fromLocal8Bit(path));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
        menu.clear();
        for (int i = 0; i < entries; ++i)
            menu.addAction(icon, QStringLiteral("Scan job %1").arg(i));
    }
}

void BM_StartUpToFirstTick(benchmark::State& state) {
    Stage::shared().writePreferences(10);
    for (auto _ : state) {
        auto controller = std::make_unique<PerchAppCntlr>(Stage::agent());
        controller->init();
        state.PauseTiming();
        controller->applicationWillTerminate({});
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The start-up's share that the menu adds: the pre-built default job items with their look-ups
// (photo application, folder icon) and pictures.
void BM_StartUpDefaultJobItems(benchmark::State& state) {
    Stage::shared().writePreferences(10);
    PerchAppCntlr controller(Stage::agent());
    controller.init();
    for (auto _ : state)
        controller.menu().makeDefMenuItems();
    controller.applicationWillTerminate({});
}

// The controller with the reference main application running and reported in.
struct RunningMainApp {
    PerchAppCntlr controller{Stage::agent()};
    bool ready = false;
    RunningMainApp() {
        Stage::shared().writePreferences(10);
        controller.init();
        controller.watcher().launchMainApp();
        ready = perch::test::waitFor([this] { return controller.state().mOpenAppStatus; }, 15000);
    }
    ~RunningMainApp() {
        controller.applicationWillTerminate({});
        Stage::shared().log.endAll();
    }
    // Made at first use; it ends while the application object still stands (the event manager
    // that its quit sequence sends through is one of the application's children).
    static RunningMainApp& shared() {
        static RunningMainApp* running = [] {
            qAddPostRoutine([] { delete running; });
            return new RunningMainApp;
        }();
        return *running;
    }
};

void BM_ChooseJobWhileMainAppRuns(benchmark::State& state) {
    RunningMainApp& running = RunningMainApp::shared();
    if (!running.ready) {
        state.SkipWithError("the main application did not report in");
        return;
    }
    perch::menu::StatusMenuPart& menu = running.controller.menu();
    menu.menuNeedsUpdate();
    // What a tray's click on job 1 calls.
    const auto job = perch::menu::ItemRole::job(1);
    for (auto _ : state)
        menu.selectedAction(job);
}

void BM_BareNoReplyCall(benchmark::State& state) {
    RunningMainApp& running = RunningMainApp::shared();
    if (!running.ready) {
        state.SkipWithError("the main application did not report in");
        return;
    }
    // A method call sent without waiting carries the bus's no-reply flag, as 'Scan' does.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        perch::test::mainAppIdentifier(), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    for (auto _ : state)
        bus.send(ping);
}

} // namespace

BENCHMARK(BM_MenuRefreshFloor)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuRefresh)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuRefreshPictureFiles)->Arg(16)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuRefreshChangedPictureFiles)->Arg(16)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUpToFirstTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUpDefaultJobItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareNoReplyCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChooseJobWhileMainAppRuns)->Unit(benchmark::kMicrosecond);
