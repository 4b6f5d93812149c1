// tray_menu_server EXPORTER JOBS: a status menu of the agent's shape served on the session bus,
// for the tray benchmark. Five fixed items and JOBS job items, each with the agent's 37x16
// picture and square picture; every AboutToShow rebuilds the job items afresh, as the agent
// does. EXPORTER "qt" exports the menu with Qt's own tray (QSystemTrayIcon, which needs a
// StatusNotifierWatcher with a host at start), "own" with perch::tray::TrayItem. Beside it,
// /Blob answers Bytes(n) with n bytes: the bare call of a given reply size.
#include "menu/MenuEntries.h"
#include "menu/MenuModel.h"
#include "platform/tray/TrayItem.h"
#include "platform/ui/MenuPicture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QHash>
#include <QMenu>
#include <QSystemTrayIcon>

#include <csignal>

namespace {

class Blob : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.perch.Bench")

public slots:
    QByteArray Bytes(int size) {
        if (mBytes.size() != size)
            mBytes = QByteArray(std::max(0, size), 'x');
        return mBytes;
    }

private:
    QByteArray mBytes;
};

// The agent's image of that name; looked up once, as the agent does.
QIcon resource(const char* name) {
    static QHash<QString, QIcon> found;
    const QString key = QString::fromLatin1(name);
    if (!found.contains(key))
        found.insert(key,
                     QIcon(QStringLiteral(PERCH_AGENT_APP "/Contents/Resources/%1.svg").arg(key)));
    return found.value(key);
}

// The fixed items, then jobs job items made afresh.
perch::menu::MenuItems menuItems(int jobs) {
    using perch::menu::ItemRole;
    perch::menu::MenuItems items = {
        {ItemRole{ItemRole::CloseApp, 0}, QStringLiteral("Quit"), {}, {}},
        perch::menu::MenuItem::separator(),
        {ItemRole{ItemRole::VersionInfo, 0}, QStringLiteral("Version Information"), {}, {}},
        {ItemRole{ItemRole::LaunchApp, 0}, QStringLiteral("Open Scanning Application"), {}, {}},
        perch::menu::MenuItem::separator(),
    };
    const char* functions[] = {"16pix_save_as_file_white", "16pix_attach_to_email_white",
                               "16pix_print_white", "16pix_open_by_app_white", "general_16"};
    for (int i = 0; i < jobs; ++i) {
        const QIcon function = resource(functions[i % 5]);
        items.push_back(
            {ItemRole::job(i), QStringLiteral("Scan job %1").arg(i),
             perch::MenuPicture(QSize(37, 16), {{function, QPoint(21, 0), QSize(16, 16)}}).icon(),
             perch::MenuPicture(QSize(16, 16), {{function, QPoint(0, 0), QSize(16, 16)}}).icon()});
        if (i == 0)
            items.push_back(perch::menu::MenuItem::separator());
    }
    return items;
}

// Qt's own tray exports a QMenu: its actions made afresh from the items.
void rebuild(QMenu& menu, int jobs) {
    menu.clear();
    for (const perch::menu::MenuItem& item : menuItems(jobs)) {
        if (item.isSeparator())
            menu.addSeparator();
        else
            menu.addAction(item.square, item.title);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString exporter = app.arguments().value(1);
    const int jobs = app.arguments().value(2).toInt();
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });

    Blob blob;
    QDBusConnection::sessionBus().registerObject(QStringLiteral("/Blob"), &blob,
                                                 QDBusConnection::ExportAllSlots);
    const QIcon icon = resource("bex_osx");
    if (exporter == QLatin1String("qt")) {
        QMenu menu;
        rebuild(menu, jobs);
        QObject::connect(&menu, &QMenu::aboutToShow, [&] { rebuild(menu, jobs); });
        auto* tray = new QSystemTrayIcon(icon, &app);
        tray->setContextMenu(&menu);
        tray->show();
        return app.exec();
    }
    if (exporter != QLatin1String("own"))
        return 2;
    perch::tray::TrayItem tray(QStringLiteral("tray_menu_server"));
    const auto publish = [&] {
        tray.setMenuEntries(perch::menu::menuEntries(menuItems(jobs), QApplication::font("QMenu"),
                                                     [](const perch::menu::ItemRole&) {}));
    };
    tray.setMenuAboutToShow(publish);
    tray.setIcon(icon);
    publish();
    return app.exec();
}

#include "main.moc"
