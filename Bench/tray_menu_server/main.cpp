// tray_menu_server EXPORTER JOBS: a status menu of the agent's shape served on the session bus,
// for the tray benchmark. Five fixed items and JOBS job items, each with the agent's 37x16
// picture and square picture; every AboutToShow rebuilds the job items afresh, as the agent
// does. EXPORTER "qt" exports the menu with Qt's own tray (QSystemTrayIcon, which needs a
// StatusNotifierWatcher with a host at start), "own" with perch::tray::TrayItem. Beside it,
// /Blob answers Bytes(n) with n bytes: the bare call of a given reply size.
#include "menu/JobMenuItems.h"
#include "menu/MenuEntries.h"
#include "platform/tray/TrayItem.h"
#include "platform/ui/MenuPicture.h"
#include "platform/ui/StatusMenu.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QHash>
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
void rebuild(QMenu& menu, int jobs) {
    const QList<QAction*> items = menu.actions();
    for (qsizetype i = 5; i < items.size(); ++i) {
        menu.removeAction(items.at(i));
        delete items.at(i);
    }
    if (menu.isEmpty()) {
        for (const char* title :
             {"Quit", "-", "Version Information", "Open Scanning Application", "-"}) {
            QAction* item = menu.addAction(QString::fromLatin1(title));
            item->setSeparator(title[0] == '-');
        }
    }
    const char* functions[] = {"16pix_save_as_file_white", "16pix_attach_to_email_white",
                               "16pix_print_white", "16pix_open_by_app_white", "general_16"};
    for (int i = 0; i < jobs; ++i) {
        auto* item = new QAction(&menu);
        perch::menu::setItemTitle(*item, QStringLiteral("Scan job %1").arg(i));
        perch::menu::setItemRole(*item, perch::menu::ItemRole::job(i));
        const QIcon function = resource(functions[i % 5]);
        perch::StatusMenu::setPictures(
            item,
            perch::MenuPicture(QSize(37, 16), {{function, QPoint(21, 0), QSize(16, 16)}}).icon(),
            perch::MenuPicture(QSize(16, 16), {{function, QPoint(0, 0), QSize(16, 16)}}).icon());
        menu.addAction(item);
        if (i == 0)
            menu.addSeparator();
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
    QMenu menu;
    rebuild(menu, jobs);
    const QIcon icon = resource("bex_osx");
    if (exporter == QLatin1String("qt")) {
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
        tray.setMenuEntries(perch::menu::menuEntries(menu, [](const QString&) {}));
    };
    tray.setMenuAboutToShow([&] {
        rebuild(menu, jobs);
        publish();
    });
    tray.setIcon(icon);
    publish();
    return app.exec();
}

#include "main.moc"
