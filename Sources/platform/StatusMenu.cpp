#include "StatusMenu.h"

#include <QAction>
#include <QActionEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace perch {
namespace {

const char* const kTitleProperty = "perch.title";
const char* const kShownTitleProperty = "perch.shownTitle";
const char* const kWidePictureProperty = "perch.widePicture";

// How wide a title may show, in average characters of its font.
constexpr int kMaxTitleCharacters = 48;
// Room around a wide picture in the icon column.
constexpr int kPictureMargin = 4;

// The text to give a QAction so that a tray host reading the exported layout shows title as
// written. dbusmenu labels take '_' as the mnemonic mark and "__" as an underscore; Qt exports the
// action text with its first '&' turned into '_' and leaves the rest alone. Underscores are
// therefore doubled, and a title with an '&' gets a leading one, which becomes a harmless
// mnemonic on the first letter, so that its own '&'s reach the host unchanged.
QString exportedText(QString title) {
    const bool hasAmpersand = title.contains(QLatin1Char('&'));
    title.replace(QLatin1Char('_'), QStringLiteral("__"));
    return hasAmpersand ? QLatin1Char('&') + title : title;
}

// The text Qt draws here for title: a doubled '&' shows as itself.
QString drawnText(QString title) { return title.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QSize widePictureSize(const QAction* action) {
    return action->property(kWidePictureProperty).toSize();
}

// Draws a wide picture whole, at its own size, at the start of its row: the base style would
// squeeze it into its square small-icon size.
class WidePictureStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QSize size = item ? item->icon.actualSize(QSize(1024, 1024)) : QSize();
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

StatusMenu::StatusMenu(QWidget* parent) : QMenu(parent) {
    setToolTipsVisible(true);
    auto* style = new WidePictureStyle;
    style->setParent(this);
    setStyle(style);
}

void StatusMenu::setItemTitle(QAction* item, const QString& title, const QFont& font) {
    // Every change tells the menu, which then lays itself out again: an unchanged title is left.
    if (item->font() == font && item->property(kTitleProperty).toString() == title)
        return;
    // Even characters twice the average width fit when there are half as many: only longer
    // titles are measured, which shapes the text and is the costly part.
    QString shown = title;
    if (title.size() > kMaxTitleCharacters / 2) {
        const QFontMetrics metrics(font);
        shown = metrics.elidedText(title, Qt::ElideRight,
                                   metrics.averageCharWidth() * kMaxTitleCharacters);
    }
    item->setProperty(kTitleProperty, title);
    item->setProperty(kShownTitleProperty, shown);
    item->setFont(font);
    item->setText(exportedText(shown));
    item->setToolTip(shown == title ? QString() : title);
}

QString StatusMenu::itemTitle(const QAction* item) {
    const QVariant title = item->property(kTitleProperty);
    return title.isValid() ? title.toString() : item->text();
}

void StatusMenu::setWidePicture(QAction* item, const QIcon& picture) {
    item->setIcon(picture);
    item->setProperty(kWidePictureProperty, picture.actualSize(QSize(1, 1) * 1024));
}

void StatusMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    const QVariant shown = action->property(kShownTitleProperty);
    if (shown.isValid())
        option->text = drawnText(shown.toString());
    option->maxIconWidth = std::max(option->maxIconWidth, mPictureColumn);
}

void StatusMenu::actionEvent(QActionEvent* event) {
    if (event->type() != QEvent::ActionRemoved)
        mPictureColumn =
            std::max(mPictureColumn, widePictureSize(event->action()).width() + kPictureMargin);
    QMenu::actionEvent(event);
}

} // namespace perch
