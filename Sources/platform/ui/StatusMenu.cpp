#include "platform/ui/StatusMenu.h"

#include <QAction>
#include <QFontMetrics>

namespace perch {
namespace {

const char* const kTitleProperty = "perch.title";
const char* const kSquarePictureProperty = "perch.squarePicture";

// How wide a title may show, in average characters of its font.
constexpr int kMaxTitleCharacters = 48;

} // namespace

void StatusMenu::setItemTitle(QAction* item, const QString& title, const QFont& font) {
    // Every change tells the menu: an unchanged title is left.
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
    item->setFont(font);
    item->setText(shown);
    item->setToolTip(shown == title ? QString() : title);
}

QString StatusMenu::itemTitle(const QAction* item) {
    const QVariant title = item->property(kTitleProperty);
    return title.isValid() ? title.toString() : item->text();
}

QString StatusMenu::shownTitle(const QAction* item) { return item->text(); }

void StatusMenu::setPictures(QAction* item, const QIcon& wide, const QIcon& square) {
    item->setProperty(kSquarePictureProperty, QVariant::fromValue(square));
    item->setIcon(wide);
}

QIcon StatusMenu::squarePicture(const QAction* item) {
    const QVariant square = item->property(kSquarePictureProperty);
    return square.isValid() ? square.value<QIcon>() : item->icon();
}

} // namespace perch
