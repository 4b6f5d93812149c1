#pragma once

#include <cstdint>

class QObject;
class QWidget;

namespace perch::panel {

// The dynamic property that carries a view's tag, as the panel's description gives it.
inline constexpr const char* kTagProperty = "tag";

// The view with tag: container itself when it carries the tag, else its nearest descendant view
// that does (the shallowest; of two at the same depth, the first child). nullptr when there is
// none, container is nullptr or container is not a view.
QWidget* itemInViewFromTag(QObject* container, std::int32_t tag);

} // namespace perch::panel
