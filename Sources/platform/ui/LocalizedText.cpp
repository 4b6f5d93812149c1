/*
 * Bridges QString callers to the bundle's std::string lookup, converting both ways through UTF-8.
 */
#include "platform/ui/LocalizedText.h"

#include "platform/core/Bundle.h"

namespace perch {

QString localizedText(const QString& key, const Bundle* bundle) {
    return bundle ? QString::fromStdString(bundle->localizedString(key.toStdString())) : key;
}

} // namespace perch
