#pragma once

#include "PerchScan/app/JobRun.h"
#include "PerchScan/jobs/Job.h"
#include "PerchScan/link/AgentRequests.h"
#include "PerchScan/link/StatusReply.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>

class AgentEvents;
class JobEditorWindow;
class Notifier;
class ProgressWindow;
class ScanLog;

namespace perch {
class Bundle;
}

namespace perchscan::app {

// PerchScan as a whole: its jobs, the agent's requests, the job that runs (one at a time, others
// wait their turn) and its windows. A job runs with the agent's device watching switched off, so
// that its data source lets the scanner go, and switched on again after. Started for a job (a
// button press, a job from the agent's menu) it quits once no job is left and no window is open;
// started plainly it shows the job editor and quits when that closes.
class PerchScanApp : public QObject, public AgentRequests {
    Q_OBJECT
public:
    // log, agentEvents (none without a bus) and own (PerchScan's bundle) must outlive this.
    PerchScanApp(const ScanLog& log, AgentEvents* agentEvents, const perch::Bundle* own,
                 QObject* parent = nullptr);
    ~PerchScanApp() override;

    // Loads the jobs file (a damaged one is reported and kept aside) and acts on why PerchScan
    // was started: the status reply, or none when the agent did not answer.
    void start(const std::optional<StatusReply>& reply);

    void scannerChanged(std::int32_t connectionStatus, std::uint32_t buttonStatus) override;
    void writeSettingsOut() override;
    void showVersion() override;
    void showWindow() override;
    void runJob(std::int32_t jobNumber) override;
    void quit() override;

private:
    void enqueue(const Job& job);
    void startNext();
    void finishJob(const JobResult& result);
    void handOn(const Job& job, const JobResult& result);
    // A notification; without a notification server, a failure is shown in a window.
    void report(const QString& summary, const QString& body, const QString& file = {},
                bool failure = true);
    void save(const JobSettings& settings);
    void quitWhenIdle();
    void setWatching(bool on);

    const ScanLog& mLog;
    AgentEvents* mAgentEvents;
    const perch::Bundle* mOwn;
    JobSettings mSettings;
    bool mJobsFileExists = false;
    bool mStartedForJob = false;
    bool mQuitting = false;
    std::deque<Job> mWaiting;
    std::unique_ptr<JobRun> mRunning;
    int mHandoffs = 0;
    std::unique_ptr<ProgressWindow> mProgress;
    std::unique_ptr<JobEditorWindow> mEditor;
    std::unique_ptr<Notifier> mNotifier;
};

} // namespace perchscan::app
