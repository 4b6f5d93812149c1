/*
 * Looks jobs up by number, finds a number for a new job and builds the default set of jobs.
 */
#include "PerchScan/jobs/Job.h"

#include <algorithm>

namespace perchscan {

// The pointer leads into jobs, so adding or removing a job can leave it dangling; null when no job
// has the number.
const Job* JobSettings::job(std::int32_t number) const {
    const auto found = std::find_if(jobs.begin(), jobs.end(),
                                    [number](const Job& j) { return j.number == number; });
    return found == jobs.end() ? nullptr : &*found;
}

// Starting at 0 leaves the first-scan job's -1 out of account: -1, 1 and 3 give 4, since gaps are
// not filled, and no jobs give 1.
std::int32_t JobSettings::freeNumber() const {
    std::int32_t highest = 0;
    for (const Job& j : jobs)
        highest = std::max(highest, j.number);
    return highest + 1;
}

JobSettings defaultJobSettings(const QString& documentsFolder, const QString& picturesFolder) {
    const QString scans = documentsFolder + QStringLiteral("/Scans");
    JobSettings settings;
    // The empty braces leave picture empty and scan and destination at the defaults of their
    // types.
    Job quick{Job::kFirstScan, QStringLiteral("Quick Scan"), {}, {}, {}};
    quick.destination.folder = scans;
    Job folder{1, QStringLiteral("Scan to Folder"), {}, {}, {}};
    folder.destination.folder = scans;
    Job email{2, QStringLiteral("Scan to Email"), {}, {}, {}};
    email.scan.mode = ColourMode::Grey;
    email.scan.resolution = 150;
    email.destination.kind = DestinationKind::Email;
    email.destination.folder = scans;
    Job pictures{3, QStringLiteral("Scan to Pictures Folder"), {}, {}, {}};
    pictures.destination.folder = picturesFolder;
    pictures.destination.format = Format::Jpeg;
    settings.jobs = {quick, folder, email, pictures};
    return settings;
}

} // namespace perchscan
