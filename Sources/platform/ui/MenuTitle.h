#pragma once

#include <QFont>
#include <QString>

namespace perch {

// A menu item's title as it shows: the title itself, or, when it is too long for the screen,
// shortened with an ellipsis, the whole title then being the item's tool tip.
struct ShownTitle {
    QString text;
    QString toolTip;
};
ShownTitle shownTitle(const QString& title, const QFont& font);

} // namespace perch
