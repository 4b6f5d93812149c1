// The settings read: the main application's preferences file into the controller's fields, the
// agent's login item, and the job items of the status menu.
#include "agent/PerchAppCntlr.h"

#include "agent/PerchApp_Utility.h"
#include "platform/core/PropertyList.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QStringList>

#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcSettings, "perch.settings", QtWarningMsg)
} // namespace

void PerchAppCntlr::checkAppDataPlist(bool createMenu) {
    std::optional<perch::Value> record;
    const QString path = PerchApp_Utility::getPlistPath();
    // Read as an outside file: a fifo or a device at the path cannot hold the agent up.
    if (!path.isEmpty())
        if (const auto preferences = perch::plist::readFile(QFile::encodeName(path).toStdString()))
            record = PerchApp_Utility::decodeDataToDict(perch::menu::settingsArchive(*preferences));
    if (record)
        qCDebug(lcSettings) << "settings record read from" << path;
    else
        qCDebug(lcSettings) << "no settings record at" << path;
    createCustomMenuItem(record ? &*record : nullptr, createMenu);
}

void PerchAppCntlr::createCustomMenuItem(const perch::Value* record, bool createMenu) {
    const int base = mStatusItemMenu ? static_cast<int>(mStatusItemMenu->actions().size()) : 0;
    if (!record) {
        loginEntry(PerchApp_Utility::ownBundlePath(), true);
        if (createMenu && mStatusItemMenu)
            insertDefaultJobItems(base);
        return;
    }

    const perch::menu::SettingsRecord settings = perch::menu::readSettingsRecord(*record);
    mState->mModalFlag = settings.isModal.value_or(mState->mModalFlag);
    mState->mAppState = settings.appState.value_or(mState->mAppState);
    mState->mStartingAppPlugInScn =
        settings.startAppPlugInScn.value_or(mState->mStartingAppPlugInScn);
    if (settings.showIcnLogInPC && *settings.showIcnLogInPC != mState->mShowIcnLogInPC) {
        loginEntry(PerchApp_Utility::ownBundlePath(), *settings.showIcnLogInPC);
        mState->mShowIcnLogInPC = *settings.showIcnLogInPC;
    }

    const perch::Value* jobs = perch::menu::jobList(*record);
    if (!createMenu || !jobs || !mStatusItemMenu)
        return;
    const std::vector<perch::menu::JobRecord> records = perch::menu::readJobRecords(*jobs);
    if (lcSettings().isDebugEnabled()) {
        QStringList titles;
        for (const perch::menu::JobRecord& job : records)
            titles << job.title.value_or(QStringLiteral("(no title)"));
        qCDebug(lcSettings).noquote() << "job items:" << titles.join(QStringLiteral(", "));
    }
    insertJobItems(base, records);
}
