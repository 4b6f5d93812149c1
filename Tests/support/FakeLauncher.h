#pragma once

#include "platform/workspace/ApplicationLauncher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace perch::test {

// An application launcher that starts nothing: it records what it is asked and answers as told.
class FakeLauncher final : public ApplicationLauncher {
public:
    // What openApplication answers.
    OpenResult openResult = OpenResult::Started;

    // The bundle paths asked to open, in order.
    QStringList opened;
    // The processes counted, with the application each was counted for, in order.
    QList<std::pair<pid_t, QString>> watched;
    // What launchedApplications answers.
    QList<QVariantMap> running;

    OpenResult openApplication(const QString& bundlePath) override;
    bool watchProcess(pid_t pid, const QString& applicationPath) override;
    QList<pid_t> applicationProcesses(const QString& applicationPath) const override;
    QList<QVariantMap> launchedApplications() const override { return running; }
};

} // namespace perch::test
