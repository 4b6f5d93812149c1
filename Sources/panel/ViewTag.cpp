// Views found by their tag, as the version panel's description gives them.
#include "panel/ViewTag.h"

#include <QQueue>
#include <QVariant>
#include <QWidget>

namespace perch::panel {

namespace {

bool carriesTag(const QWidget& view, std::int32_t tag) {
    bool isNumber = false;
    const int value = view.property(kTagProperty).toInt(&isNumber);
    return isNumber && value == tag;
}

} // namespace

QWidget* itemInViewFromTag(QObject* container, std::int32_t tag) {
    auto* view = qobject_cast<QWidget*>(container);
    if (!view)
        return nullptr;
    // Breadth first, so that the nearest view with the tag is found.
    QQueue<QWidget*> pending;
    pending.enqueue(view);
    while (!pending.isEmpty()) {
        QWidget* current = pending.dequeue();
        if (carriesTag(*current, tag))
            return current;
        for (QObject* child : current->children())
            if (auto* childView = qobject_cast<QWidget*>(child))
                pending.enqueue(childView);
    }
    return nullptr;
}

} // namespace perch::panel
