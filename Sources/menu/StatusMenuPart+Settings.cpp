// The settings read: the main application's preferences file into the shared state, the agent's
// login item, and the job items of the status menu.
#include "menu/StatusMenuPart.h"

#include "settings/JobRecord.h"
#include "settings/SettingsFile.h"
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

// The outcome of the read travels as a pointer: a record leads to its settings and jobs, null to
// the default job items. A failed read therefore still goes through createCustomMenuItem.
void StatusMenuPart::checkAppDataPlist(bool createMenu) {
    const QString path = mCallbacks.preferencesPath();
    SettingsFileRead read = readSettingsFile(QFile::encodeName(path).toStdString());
    const QString problem = QString::fromStdString(read.problem);
    // The menu reads the file at every opening: a damaged file is reported once, not each time.
    if (read.damaged && problem != mSettingsProblem)
        qCWarning(lcSettings).noquote() << problem << "(the default job items stand in)";
    else if (read.record)
        qCDebug(lcSettings) << "settings record read from" << path;
    else
        qCDebug(lcSettings).noquote() << problem;
    // Stored after the comparison above, on every read: the same damage found again goes to the
    // debug log only, while a different problem warns anew.
    mSettingsProblem = problem;
    // The pointer refers into the local read, so it is valid only during this call.
    createCustomMenuItem(read.record ? &*read.record : nullptr, createMenu);
}

void StatusMenuPart::createCustomMenuItem(const Value* record, bool createMenu) {
    // Counted before any job item is added, so the job items start right behind the items already
    // there; callers that rebuild the menu run trimMenu first.
    const int base = mStatusItemMenu ? static_cast<int>(mStatusItemMenu->actions().size()) : 0;
    if (!record) {
        mCallbacks.loginEntry(true);
        if (createMenu && mStatusItemMenu)
            insertDefaultJobItems(base);
        return;
    }

    const SettingsRecord settings = readSettingsRecord(*record);
    // A setting missing from the record keeps the value the shared state already has.
    mState.mModalFlag = settings.isModal.value_or(mState.mModalFlag);
    mState.mAppState = settings.appState.value_or(mState.mAppState);
    mState.mStartingAppPlugInScn =
        settings.startAppPlugInScn.value_or(mState.mStartingAppPlugInScn);
    // The login item is touched only on a difference: with true in the state and false in the
    // file, the first read removes it and the next one does nothing.
    if (settings.showIcnLogInPC && *settings.showIcnLogInPC != mState.mShowIcnLogInPC) {
        mCallbacks.loginEntry(*settings.showIcnLogInPC);
        mState.mShowIcnLogInPC = *settings.showIcnLogInPC;
    }

    // By now the state is updated, whatever createMenu says. A record without a job list adds no
    // items, not even the default ones.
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
