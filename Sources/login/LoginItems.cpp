// Login item upkeep: the agent's own entry in the user's login items, and junk entries.
#include "login/LoginItems.h"

#include "login/LoginItemStrings.h"
#include "platform/autostart/FSRef.h"
#include "platform/autostart/FileURL.h"
#include "platform/autostart/LoginItemsAE.h"
#include "platform/workspace/Workspace.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstdint>
#include <limits>

namespace perch::login {

namespace {

Q_LOGGING_CATEGORY(lcLogin, "perch.login", QtInfoMsg)

QString lastProblem() { return QString::fromStdString(LIAELastProblem()); }

// The file URL of the application that the workspace finds for application (a name or a path).
std::optional<std::string> applicationURL(const QString& application) {
    const QString path = Workspace::shared().fullPathForApplication(application);
    if (path.isEmpty())
        return std::nullopt;
    return fileURLString(QFile::encodeName(path).toStdString());
}

// The current login items; nullopt when they cannot be read, or when the list is longer than a
// position can address.
std::optional<Array> copyLoginItems() {
    std::optional<Array> items;
    if (LIAECopyLoginItems(items) != kLIAENoErr || !items) {
        qCWarning(lcLogin).noquote() << "the login items cannot be read:" << lastProblem();
        return std::nullopt;
    }
    if (items->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return items;
}

// The item string of a list entry: its "URL"; nullptr for an entry that is no dictionary or has
// no URL string.
const std::string* itemString(const Value& entry) {
    const perch::Value* url = entry.find("URL");
    return url ? url->asString() : nullptr;
}

std::int32_t position(std::size_t index) { return static_cast<std::int32_t>(index); }

} // namespace

LoginItems::LoginItems(std::function<QString()> ownBundlePath)
    : mOwnBundlePath(std::move(ownBundlePath)) {}

std::optional<std::string> LoginItems::ownReferenceString() const {
    const auto url = applicationURL(mOwnBundlePath());
    if (!url)
        return std::nullopt;
    return referenceString(*url);
}

bool LoginItems::checkLoginItem() const {
    const auto reference = ownReferenceString();
    if (!reference)
        return false;
    const auto items = copyLoginItems();
    if (!items)
        return false;
    for (const Value& entry : *items)
        if (const std::string* item = itemString(entry); item && *item == *reference)
            return true;
    return false;
}

bool LoginItems::deleteJunkLoginItem() const {
    const auto reference = ownReferenceString();
    if (!reference)
        return false;
    const auto items = copyLoginItems();
    if (!items)
        return false;
    for (std::size_t index = 0; index < items->size(); ++index) {
        const std::string* item = itemString((*items)[index]);
        if (!item || !isJunkItem(*item, *reference))
            continue;
        if (LIAERemove(position(index)) == kLIAENoErr) {
            qCInfo(lcLogin).noquote()
                << "junk login item removed:" << QString::fromStdString(*item);
            return true;
        }
        qCWarning(lcLogin).noquote() << "junk login item" << QString::fromStdString(*item)
                                     << "not removed:" << lastProblem();
    }
    return false;
}

LoginEntryOutcome LoginItems::loginEntry(const QString& application, bool addEntry) const {
    const auto url = applicationURL(application);
    if (!url) {
        qCWarning(lcLogin).noquote()
            << "login item of" << application << "not changed: the application is not found";
        return LoginEntryOutcome::Failed;
    }
    if (addEntry) {
        // Whatever application names, the agent's own entry decides whether anything is added.
        if (checkLoginItem())
            return LoginEntryOutcome::AlreadyListed;
        const auto ref = FSRef::fromFileURL(*url);
        if (ref && LIAEAddRefAtEnd(*ref, false) == kLIAENoErr) {
            qCInfo(lcLogin).noquote() << "login item added for" << application;
            return LoginEntryOutcome::Added;
        }
        qCWarning(lcLogin).noquote()
            << "login item for" << application
            << "not added:" << (ref ? lastProblem() : QStringLiteral("it is gone"));
        return LoginEntryOutcome::Failed;
    }
    const std::string reference = referenceString(*url);
    const auto items = copyLoginItems();
    if (!items)
        return LoginEntryOutcome::Failed;
    // Each removal moves the entries behind it up one place.
    std::size_t removed = 0;
    bool failed = false;
    for (std::size_t index = 0; index < items->size(); ++index) {
        const std::string* item = itemString((*items)[index]);
        if (!item || *item != reference)
            continue;
        if (LIAERemove(position(index - removed)) == kLIAENoErr) {
            ++removed;
            continue;
        }
        failed = true;
        qCWarning(lcLogin).noquote()
            << "login item of" << application << "not removed:" << lastProblem();
    }
    if (removed > 0)
        qCInfo(lcLogin).noquote() << removed << "login item(s) of" << application << "removed";
    if (failed)
        return LoginEntryOutcome::Failed;
    return removed > 0 ? LoginEntryOutcome::Removed : LoginEntryOutcome::NotListed;
}

} // namespace perch::login
