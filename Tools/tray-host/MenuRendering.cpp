/*
 * Renders a menu's entries in two forms, as an image and as plain text. Both functions take the
 * list in the order given and share no state. The image skips entries that are not visible, while
 * the text lists them like the others.
 */
#include "MenuRendering.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

namespace perch::tray {

QImage renderMenu(const QList<LayoutEntry>& entries) {
    QMenu menu;
    for (const LayoutEntry& entry : entries) {
        if (!entry.visible)
            continue;
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        // Hosts take labels in dbusmenu's syntax: '&' is no mark there.
        auto* item = new QAction(entry.shownLabel().replace(u'&', QStringLiteral("&&")), &menu);
        if (!entry.icon.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(entry.icon)));
        item->setEnabled(entry.enabled);
        menu.addAction(item);
    }
    // Never popped up, the menu gets its entries' size here, before grab() draws it.
    menu.adjustSize();
    return menu.grab().toImage();
}

QString describeMenu(const QList<LayoutEntry>& entries) {
    QStringList lines;
    for (const LayoutEntry& entry : entries) {
        if (entry.separator) {
            lines << QStringLiteral("%1  ----").arg(entry.id, 3);
            continue;
        }
        // One arg() call fills in label and state together, so a label holding "%3" stays as it
        // is.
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
