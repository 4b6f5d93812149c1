/*
 * Turns a job array into records in one pass over the entries, with a single running record that
 * is updated by each dictionary and copied into the result.
 */
#include "settings/JobRecord.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace perch::settings {

std::vector<JobRecord> readJobRecords(const Value& array) {
    std::vector<JobRecord> records;
    const Array* entries = array.asArray();
    if (!entries)
        return records;
    records.reserve(entries->size());
    JobRecord running;
    for (const Value& entry : *entries) {
        if (!entry.isDictionary())
            continue;
        // value_or falls back to the running value, so entries numbered 5, none, 7 give 5, 5, 7.
        running.number = int32Value(entry.find(kMenuNumKey)).value_or(running.number);
        running.funcType = int32Value(entry.find(kMenuFuncTypeKey)).value_or(running.funcType);
        running.btnState = int32Value(entry.find(kMenuBtnStateKey)).value_or(running.btnState);
        // Assigned without a fallback, so an entry without a title does not inherit the one
        // before.
        running.title = textValue(entry.find(kMenuTitleStrKey));
        running.iconPath = textValue(entry.find(kMenuFuncIcnsPathKey));
        records.push_back(running);
    }
    return records;
}

} // namespace perch::settings
