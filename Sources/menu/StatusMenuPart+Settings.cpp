// The settings read: the main application's preferences file into the shared state, the agent's
// login item, and the job items of the status menu.
#include "menu/StatusMenuPart.h"

#include "settings/JobRecord.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsRecord.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStringList>

#include <vector>

namespace perch::menu {

namespace {
Q_LOGGING_CATEGORY(lcSettings, "perch.settings", QtWarningMsg)
} // namespace

void StatusMenuPart::checkAppDataPlist(bool createMenu) {
    const QString path = mCallbacks.preferencesPath();
    settings::SettingsFileRead read =
        settings::readSettingsFile(QFile::encodeName(path).toStdString());
    const QString problem = QString::fromStdString(read.problem);
    // The menu reads the file at every opening: a damaged file is reported once, not each time.
    if (read.damaged && problem != mSettingsProblem)
        qCWarning(lcSettings).noquote() << problem << "(the default job items stand in)";
    else if (read.record)
        qCDebug(lcSettings) << "settings record read from" << path;
    else
        qCDebug(lcSettings).noquote() << problem;
    mSettingsProblem = problem;
    createCustomMenuItem(read.record ? &*read.record : nullptr, createMenu);
}

void StatusMenuPart::createCustomMenuItem(const Value* record, bool createMenu) {
    if (!record) {
        mCallbacks.loginEntry(true);
        if (createMenu && mHasMenu)
            insertDefaultJobItems();
        return;
    }

    const settings::SettingsRecord values = settings::readSettingsRecord(*record);
    mState.mModalFlag = values.isModal.value_or(mState.mModalFlag);
    mState.mAppState = values.appState.value_or(mState.mAppState);
    mState.mStartingAppPlugInScn = values.startAppPlugInScn.value_or(mState.mStartingAppPlugInScn);
    if (values.showIcnLogInPC && *values.showIcnLogInPC != mState.mShowIcnLogInPC) {
        mCallbacks.loginEntry(*values.showIcnLogInPC);
        mState.mShowIcnLogInPC = *values.showIcnLogInPC;
    }

    const Value* jobs = settings::jobList(*record);
    if (!createMenu || !jobs || !mHasMenu)
        return;
    const std::vector<settings::JobRecord> records = settings::readJobRecords(*jobs);
    if (lcSettings().isDebugEnabled()) {
        QStringList titles;
        for (const settings::JobRecord& job : records)
            titles << job.title.value_or(QStringLiteral("(no title)"));
        qCDebug(lcSettings).noquote() << "job items:" << titles.join(QStringLiteral(", "));
    }
    insertJobItems(records);
}

} // namespace perch::menu
