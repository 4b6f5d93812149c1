#include "platform/tray/TrayMenuWidget.h"

#include <QAction>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <algorithm>

namespace perch::tray {
namespace {

// Room around a wide picture in the icon column.
constexpr int kPictureMargin = 4;
// What the icons of the menu's items are asked for: no picture is larger.
constexpr QSize kLargest(1024, 1024);

// The text Qt draws for title: a doubled '&' shows as itself, and no letter is an access key.
QString drawnText(QString title) { return title.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Draws a wide picture whole, at its own size, at the start of its row: the base style would
// squeeze it into its square small-icon size.
class WidePictureStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QSize size = item ? item->icon.actualSize(kLargest) : QSize();
        if (element != CE_MenuItem || size.width() <= size.height()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem withoutIcon(*item);
        withoutIcon.icon = QIcon();
        QProxyStyle::drawControl(element, &withoutIcon, painter, widget);
        QRect place(QPoint(), size);
        place.moveCenter(QPoint(item->rect.left() + kPictureMargin / 2 + size.width() / 2,
                                item->rect.center().y()));
        place = visualRect(item->direction, item->rect, place);
        const bool enabled = item->state.testFlag(State_Enabled);
        item->icon.paint(painter, place, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
    }
};

} // namespace

TrayMenuWidget::TrayMenuWidget(QWidget* parent) : QMenu(parent) {
    setToolTipsVisible(true);
    auto* style = new WidePictureStyle;
    style->setParent(this);
    setStyle(style);
}

void TrayMenuWidget::setEntries(const MenuEntries& entries) {
    // The column is known before any item is added, so that no title is drawn under a picture.
    // Square pictures take the style's own column.
    mPictureColumn = 0;
    for (const MenuEntry& entry : entries) {
        const QIcon& picture = entry.picture.isNull() ? entry.icon : entry.picture;
        const QSize size = picture.isNull() ? QSize() : picture.actualSize(kLargest);
        if (!entry.separator && size.width() > size.height())
            mPictureColumn = std::max(mPictureColumn, size.width() + kPictureMargin);
    }
    // The old items go once control is back in the event loop: one may be what is being chosen.
    const QList<QAction*> old = actions();
    for (QAction* item : old) {
        removeAction(item);
        item->deleteLater();
    }
    for (const MenuEntry& entry : entries) {
        auto* item = new QAction(this);
        if (entry.separator) {
            item->setSeparator(true);
        } else {
            item->setText(drawnText(entry.label));
            item->setToolTip(entry.toolTip);
            item->setIcon(entry.picture.isNull() ? entry.icon : entry.picture);
            item->setEnabled(entry.enabled);
            if (entry.choose)
                connect(item, &QAction::triggered, this, [this, choose = entry.choose] {
                    QTimer::singleShot(0, this, [choose] { choose(); });
                });
        }
        addAction(item);
    }
}

void TrayMenuWidget::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    option->maxIconWidth = std::max(option->maxIconWidth, mPictureColumn);
}

} // namespace perch::tray
