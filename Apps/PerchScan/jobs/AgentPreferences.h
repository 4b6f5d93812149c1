#pragma once

#include "PerchScan/jobs/Job.h"
#include "platform/core/Value.h"

#include <QString>

namespace perch {
class Bundle;
}

// The preferences file the agent reads (docs/settings-file.md), written from PerchScan's jobs
// through the shared preferences writer.
namespace perchscan {

// The settings record: the two agent settings, the application state (1 while busy scanning,
// which disables the agent's job items, else 0), and one job entry a job, in order: its number,
// title, the picture type and path of its destination (or of its own picture), and the
// scanner-button badge on the first-scan job.
perch::Value agentSettingsRecord(const JobSettings& settings, bool busy);

// The file the agent reads for the bundle identifier of own; empty when there is no bundle, it
// has no identifier, or there is no home folder.
QString agentPreferencesPath(const perch::Bundle* own);

// Writes the record to agentPreferencesPath(own), atomically; false, with the reason in *error,
// when it cannot (the file is then as it was).
bool writeAgentPreferences(const perch::Bundle* own, const JobSettings& settings, bool busy,
                           QString* error);

} // namespace perchscan
