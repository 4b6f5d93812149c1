#include "MenuRendering.h"

#include "StatusMenu.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>

namespace perch::tray {

QImage renderMenu(const QList<MenuEntry>& entries) {
    StatusMenu menu;
    for (const MenuEntry& entry : entries) {
        if (!entry.visible)
            continue;
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        auto* item = new QAction(&menu);
        StatusMenu::setItemTitle(item, entry.shownLabel(), QApplication::font("QMenu"));
        if (!entry.icon.isNull())
            StatusMenu::setWidePicture(item, QIcon(QPixmap::fromImage(entry.icon)));
        item->setEnabled(entry.enabled);
        menu.addAction(item);
    }
    menu.adjustSize();
    return menu.grab().toImage();
}

QString describeMenu(const QList<MenuEntry>& entries) {
    QStringList lines;
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            lines << QStringLiteral("%1  ----").arg(entry.id, 3);
            continue;
        }
        QString line = QStringLiteral("%1  %2  [%3]")
                           .arg(entry.id, 3)
                           .arg(entry.shownLabel(), entry.enabled ? QStringLiteral("enabled")
                                                                  : QStringLiteral("disabled"));
        if (!entry.icon.isNull())
            line +=
                QStringLiteral("  picture %1x%2").arg(entry.icon.width()).arg(entry.icon.height());
        lines << line;
    }
    return lines.join(u'\n');
}

} // namespace perch::tray
