#include "platform/ui/LocalizedText.h"

#include "platform/core/Bundle.h"

namespace perch {

QString localizedText(const QString& key) {
    const Bundle* own = Bundle::main();
    return own ? QString::fromStdString(own->localizedString(key.toStdString())) : key;
}

} // namespace perch
