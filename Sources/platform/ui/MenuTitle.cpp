#include "platform/ui/MenuTitle.h"

#include <QFontMetrics>

namespace perch {
namespace {

// How wide a title may show, in average characters of its font.
constexpr int kMaxTitleCharacters = 48;

} // namespace

ShownTitle shownTitle(const QString& title, const QFont& font) {
    // Even characters twice the average width fit when there are half as many: only longer
    // titles are measured, which shapes the text and is the costly part.
    if (title.size() <= kMaxTitleCharacters / 2)
        return {title, {}};
    const QFontMetrics metrics(font);
    const QString shown =
        metrics.elidedText(title, Qt::ElideRight, metrics.averageCharWidth() * kMaxTitleCharacters);
    return {shown, shown == title ? QString() : title};
}

} // namespace perch
