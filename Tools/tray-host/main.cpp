// perch-tray-host: plays a desktop's tray host on the session bus, for the demo and by hand.
//   perch-tray-host watch                 owns the StatusNotifierWatcher until ended
//   perch-tray-host menu [--picture FILE] opens the first registered item's menu and prints it
//   perch-tray-host click LABEL           opens the menu and clicks the entry shown as LABEL
#include "DBusMenuClient.h"
#include "MenuRendering.h"
#include "StatusNotifierWatcher.h"

#include <QApplication>
#include <QDBusInterface>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {

using perch::tray::DBusMenuClient;
using perch::tray::LayoutEntry;

constexpr char kUsage[] =
    "usage: perch-tray-host watch | menu [--picture FILE] | click LABEL\n"
    "  watch                  own the StatusNotifierWatcher on the session bus until ended,\n"
    "                         printing each item that registers\n"
    "  menu [--picture FILE]  open the first registered item's menu and print it; --picture\n"
    "                         also draws it into FILE (PNG)\n"
    "  click LABEL            open the menu and click the entry shown as LABEL\n";

// Returns the exit status of a failed command, so callers can pass it straight on; wrong usage
// ends with 2 instead.
int fail(const QString& message) {
    QTextStream(stderr) << "perch-tray-host: " << message << '\n';
    return 1;
}

// Asks the watcher over the bus. An unreachable watcher yields an invalid property, which converts
// to an empty list, so callers get the same empty string as when no item is registered.
QString firstItem() {
    QDBusInterface watcher(QString::fromLatin1(perch::tray::StatusNotifierWatcher::kServiceName),
                           QString::fromLatin1(perch::tray::StatusNotifierWatcher::kObjectPath),
                           QString::fromLatin1(perch::tray::StatusNotifierWatcher::kServiceName));
    const QStringList items = watcher.property("RegisteredStatusNotifierItems").toStringList();
    return items.isEmpty() ? QString() : items.constFirst();
}

int watch(QApplication& app) {
    perch::tray::StatusNotifierWatcher watcher;
    if (!watcher.isActive())
        return fail(watcher.errorMessage());
    QObject::connect(
        &watcher, &perch::tray::StatusNotifierWatcher::StatusNotifierItemRegistered,
        [](const QString& item) { QTextStream(stdout) << "registered " << item << Qt::endl; });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    // The watcher is a local, so it gives up the name and the object when the loop ends and this
    // function returns.
    return app.exec();
}

// Serves both the menu and the click command: a click needs an entry's id, so it too reads the
// layout first.
int menu(const QStringList& args) {
    const QString item = firstItem();
    if (item.isEmpty())
        return fail(QStringLiteral("no tray item is registered"));
    DBusMenuClient client(item);
    if (!client.isValid())
        return fail(client.errorMessage());
    const QList<LayoutEntry> entries = client.open();
    // open() also answers an empty list for a failed call, so a menu without entries ends here as
    // well.
    if (entries.isEmpty())
        return fail(QStringLiteral("the menu could not be read"));
    if (args.value(0) == QLatin1String("click")) {
        // Compares the label as shown: an entry sent as "_Scan" matches "Scan". The first match in
        // menu order wins when labels repeat.
        for (const LayoutEntry& entry : entries)
            if (!entry.separator && entry.shownLabel() == args.value(1))
                return client.click(entry.id) ? 0 : fail(QStringLiteral("the click failed"));
        return fail(QStringLiteral("no entry shown as \"%1\"").arg(args.value(1)));
    }
    QTextStream(stdout) << perch::tray::describeMenu(entries) << '\n';
    // indexOf() gives -1 without the option, and nothing is drawn. The text is written first, so a
    // picture that cannot be saved still leaves the menu printed, with status 1.
    const qsizetype picture = args.indexOf(QStringLiteral("--picture"));
    if (picture >= 0 && !perch::tray::renderMenu(entries).save(args.value(picture + 1), "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(args.value(picture + 1)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // It draws menus into pictures only: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen during construction, so the variable has to be set before.
    // renderMenu() uses widgets, which need a QApplication.
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // With no arguments value(0) is an empty string, which matches no command and leads to the
    // usage text.
    const QString command = args.value(0);
    if (command == QLatin1String("watch"))
        return watch(app);
    if (command == QLatin1String("menu") || command == QLatin1String("click"))
        return menu(args);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    QTextStream(stderr) << kUsage;
    return 2;
}
