/*
 * Picks the hand-off by the destination's kind: mail and applications take over the files and
 * done, a print job answers at once with the problem its run recorded, and a folder answers with
 * none.
 */
#include "PerchScan/app/JobHandoff.h"

namespace perchscan::app {

void handOnDocument(const Job& job, const JobResult& result, QObject* context,
                    destinations::HandoffDone done) {
    switch (job.destination.kind) {
    case DestinationKind::Email:
        destinations::attachToMail(result.files, context, std::move(done));
        return;
    case DestinationKind::OpenWith:
        destinations::openWith(result.files, job.destination.application, std::move(done));
        return;
    case DestinationKind::Print:
        done(result.printProblem);
        return;
    case DestinationKind::Folder:
        break;
    }
    done({});
}

} // namespace perchscan::app
