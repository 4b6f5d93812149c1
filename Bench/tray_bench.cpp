// The tray menu as a desktop's tray host reads it, each figure beside its floor in the same run:
// - a host's AboutToShow plus GetLayout of the whole menu, 10 and 100 job items, served by our
//   exporter (perch::tray) and by Qt's own (QSystemTrayIcon under a StatusNotifierWatcher), the
//   same menu rebuilt at each AboutToShow in a program of its own (tray_menu_server);
// - GetLayout alone, beside a bare D-Bus call whose reply carries as many bytes.
// The servers run under a virtual X display (Qt exports its tray only where it could show it),
// with a StatusNotifierWatcher of our own in this process.
#include "DBusMenuClient.h"
#include "StatusNotifierWatcher.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"
#include "platform/tray/DBusMenuTypes.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using perch::tray::DBusMenuClient;
using perch::tray::DBusMenuLayoutItem;

const QVariant kAllProperties = QVariant::fromValue(QStringList());

// The bytes a D-Bus message body takes for value, within the padding of alignment.
std::size_t wireSize(const QVariant& value);

std::size_t wireSize(const DBusMenuLayoutItem& node) {
    std::size_t size = 8 + 4 + 4; // the structure's alignment and id, the two arrays' lengths
    for (auto property = node.properties.cbegin(); property != node.properties.cend(); ++property)
        size += 8 + 4 + static_cast<std::size_t>(property.key().toUtf8().size()) + 1 + 3 +
                wireSize(property.value());
    for (const DBusMenuLayoutItem& child : node.children)
        size += 13 + wireSize(child); // the variant's signature "(ia{sv}av)"
    return size;
}

std::size_t wireSize(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return 4 + static_cast<std::size_t>(value.toByteArray().size());
    if (value.metaType() == QMetaType::fromType<QString>())
        return 4 + static_cast<std::size_t>(value.toString().toUtf8().size()) + 1;
    return 4;
}

// A tray_menu_server program registered with the watcher, and a client of its menu.
struct Server {
    QProcess process;
    std::unique_ptr<DBusMenuClient> menu;
};

struct Stage {
    perch::test::VirtualDisplay display;
    perch::tray::StatusNotifierWatcher watcher;
    QMap<QString, Server*> servers;

    static Stage& shared() {
        static Stage stage;
        return stage;
    }

    // The server of exporter with jobs job items, started at its first use.
    DBusMenuClient* menu(const QString& exporter, int jobs) {
        const QString key = QStringLiteral("%1 %2").arg(exporter).arg(jobs);
        if (Server* known = servers.value(key))
            return known->menu.get();
        auto* server = new Server;
        servers.insert(key, server);
        server->process.setProcessEnvironment(
            display.environment(QProcessEnvironment::systemEnvironment()));
        server->process.setProcessChannelMode(QProcess::ForwardedChannels);
        server->process.start(QStringLiteral(PERCH_TRAY_MENU_SERVER),
                              {exporter, QString::number(jobs)});
        if (!server->process.waitForStarted())
            return nullptr;
        // Its item: the one whose bus name the server's process owns.
        const auto pid = static_cast<uint>(server->process.processId());
        QString item;
        perch::test::waitFor(
            [&] {
                for (const QString& registered : watcher.registeredItems())
                    if (QDBusConnection::sessionBus()
                            .interface()
                            ->servicePid(registered.section(u'/', 0, 0))
                            .value() == pid)
                        item = registered;
                return !item.isEmpty();
            },
            15000);
        if (item.isEmpty())
            return nullptr;
        server->menu = std::make_unique<DBusMenuClient>(item);
        return server->menu->isValid() ? server->menu.get() : nullptr;
    }

    ~Stage() {
        for (Server* server : servers) {
            server->process.terminate();
            server->process.waitForFinished(5000);
            delete server;
        }
    }
};

DBusMenuClient* serverFor(benchmark::State& state, const char* exporter) {
    DBusMenuClient* menu =
        Stage::shared().menu(QString::fromLatin1(exporter), static_cast<int>(state.range(0)));
    if (!menu)
        state.SkipWithError("the menu's server did not register its item");
    return menu;
}

void open(benchmark::State& state, const char* exporter) {
    DBusMenuClient* menu = serverFor(state, exporter);
    if (!menu)
        return;
    for (auto _ : state) {
        menu->callMenu(QStringLiteral("AboutToShow"), {0});
        const QDBusMessage reply =
            menu->callMenu(QStringLiteral("GetLayout"), {0, -1, kAllProperties});
        benchmark::DoNotOptimize(reply.arguments().size());
    }
    state.counters["items"] = static_cast<double>(menu->layout().size());
}

void BM_OpenQtExporter(benchmark::State& state) { open(state, "qt"); }
void BM_OpenOwnExporter(benchmark::State& state) { open(state, "own"); }

void BM_LayoutOwnExporter(benchmark::State& state) {
    DBusMenuClient* menu = serverFor(state, "own");
    if (!menu)
        return;
    menu->callMenu(QStringLiteral("AboutToShow"), {0});
    QDBusMessage reply;
    for (auto _ : state) {
        reply = menu->callMenu(QStringLiteral("GetLayout"), {0, -1, kAllProperties});
        benchmark::DoNotOptimize(reply.arguments().size());
    }
    // Read as the bare call's reply is: received, not taken apart.
    state.counters["reply_bytes"] =
        static_cast<double>(wireSize(qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1))));
}

// The floor of GetLayout: a call to the same program whose reply carries as many bytes.
void BM_BareCallOfLayoutSize(benchmark::State& state) {
    DBusMenuClient* menu = serverFor(state, "own");
    if (!menu)
        return;
    menu->callMenu(QStringLiteral("AboutToShow"), {0});
    const QDBusMessage layout =
        menu->callMenu(QStringLiteral("GetLayout"), {0, -1, kAllProperties});
    const auto bytes =
        static_cast<int>(wireSize(qdbus_cast<DBusMenuLayoutItem>(layout.arguments().value(1))));
    const QDBusMessage call =
        QDBusMessage::createMethodCall(layout.service(), QStringLiteral("/Blob"),
                                       QStringLiteral("org.perch.Bench"), QStringLiteral("Bytes"))
        << bytes;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    for (auto _ : state) {
        const QDBusMessage reply = bus.call(call);
        benchmark::DoNotOptimize(reply.arguments().size());
    }
    state.counters["reply_bytes"] = bytes;
}

} // namespace

BENCHMARK(BM_OpenQtExporter)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOwnExporter)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCallOfLayoutSize)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutOwnExporter)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
