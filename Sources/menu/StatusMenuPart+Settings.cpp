// The settings read: the main application's preferences file into the shared state, the agent's
// login item, and the job items of the status menu.
#include "menu/StatusMenuPart.h"

#include "platform/core/PropertyList.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QStringList>

#include <vector>

namespace perch::menu {

namespace {
Q_LOGGING_CATEGORY(lcSettings, "perch.settings", QtWarningMsg)
} // namespace

void StatusMenuPart::checkAppDataPlist(bool createMenu) {
    std::optional<Value> record;
    const QString path = mCallbacks.preferencesPath();
    // Read as an outside file: a fifo or a device at the path cannot hold the agent up.
    if (!path.isEmpty())
        if (const auto preferences = plist::readFile(QFile::encodeName(path).toStdString()))
            if (const Bytes* archive = settingsArchive(*preferences))
                record = decodeDataToDict(*archive);
    if (record)
        qCDebug(lcSettings) << "settings record read from" << path;
    else
        qCDebug(lcSettings) << "no settings record at" << path;
    createCustomMenuItem(record ? &*record : nullptr, createMenu);
}

void StatusMenuPart::createCustomMenuItem(const Value* record, bool createMenu) {
    const int base = mStatusItemMenu ? static_cast<int>(mStatusItemMenu->actions().size()) : 0;
    if (!record) {
        mCallbacks.loginEntry(true);
        if (createMenu && mStatusItemMenu)
            insertDefaultJobItems(base);
        return;
    }

    const SettingsRecord settings = readSettingsRecord(*record);
    mState.mModalFlag = settings.isModal.value_or(mState.mModalFlag);
    mState.mAppState = settings.appState.value_or(mState.mAppState);
    mState.mStartingAppPlugInScn =
        settings.startAppPlugInScn.value_or(mState.mStartingAppPlugInScn);
    if (settings.showIcnLogInPC && *settings.showIcnLogInPC != mState.mShowIcnLogInPC) {
        mCallbacks.loginEntry(*settings.showIcnLogInPC);
        mState.mShowIcnLogInPC = *settings.showIcnLogInPC;
    }

    const Value* jobs = jobList(*record);
    if (!createMenu || !jobs || !mStatusItemMenu)
        return;
    const std::vector<JobRecord> records = readJobRecords(*jobs);
    if (lcSettings().isDebugEnabled()) {
        QStringList titles;
        for (const JobRecord& job : records)
            titles << job.title.value_or(QStringLiteral("(no title)"));
        qCDebug(lcSettings).noquote() << "job items:" << titles.join(QStringLiteral(", "));
    }
    insertJobItems(base, records);
}

} // namespace perch::menu
