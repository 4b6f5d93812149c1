// The agent's settings read of a preferences file with 1,000 job entries (property list, archive,
// record fields and job records), beside its floor: the bare libplist parse of the same file; and
// the archive's decoding alone, the read's largest part.
#include "platform/core/PropertyList.h"
#include "platform/typedstream/TypedStreamEncoder.h"
#include "settings/JobRecord.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using perch::Array;
using perch::Dictionary;
using perch::Value;

// Builds one settings record in memory, encodes it as an archive, stores that under one key of a
// preferences dictionary and writes the dictionary out as a binary and as an XML property list.
// Two benchmarks read those files back, one through the settings code and one through libplist
// alone, so the gap between their times is the cost above bare parsing. The third skips the files
// and decodes a freshly encoded archive. The format travels as the benchmark argument and picks
// the file, which is written before the timed loop is entered.
constexpr int kJobEntries = 1000;

// The values double as benchmark arguments and as indexes into the paths array in preferencesFile,
// so their order must match the order of its initializers.
enum Format { kBinary, kXml };

Value settingsRecord() {
    Array jobs;
    for (int i = 0; i < kJobEntries; ++i) {
        const std::string number = std::to_string(i);
        Dictionary entry;
        // Entry 0 differs from the rest: it gets number -1 and button state 1, while entry 7, say,
        // gets number 7, function type 7 % 5 = 2 and state 0.
        entry.emplace_back("ZBMenu_Num", Value::integer(i == 0 ? -1 : i, 'i'));
        entry.emplace_back("ZBMenu_TitleStr", Value("Scan job " + number));
        entry.emplace_back("ZBMenu_FuncType", Value::integer(i % 5, 'i'));
        entry.emplace_back("ZBMenu_FuncIcnsPath", Value("/home/user/Scans/Job " + number));
        entry.emplace_back("ZBMenu_BtnState", Value::integer(i == 0 ? 1 : 0, 'i'));
        jobs.emplace_back(std::move(entry));
    }
    Dictionary record;
    record.emplace_back("ZB_IsModal", Value::integer(0, 'c'));
    record.emplace_back("ZB_AppState", Value::integer(0, 'i'));
    record.emplace_back("ZB_StartAppPlugInScn", Value::integer(0, 'c'));
    record.emplace_back("ZB_ShowIcnLogInPC", Value::integer(1, 'c'));
    record.emplace_back("ZB_JobMdlArray", Value(std::move(jobs)));
    return Value(std::move(record));
}

// The preferences file in the given form, written once per run.
const std::string& preferencesFile(Format format) {
    // The library may call a benchmark function several times while it settles on an iteration
    // count; statics keep the files from being written again. The folder must be declared before
    // the paths, whose initializers use it, and it is removed with its files at exit.
    static QTemporaryDir folder;
    static const Value preferences(
        Dictionary{{"ZB_AppSetting", Value(perch::typedstream::encode(settingsRecord()))}});
    // The first call writes both files, whichever format it asks for.
    static const std::string paths[] = {
        [] {
            const std::string path = QDir(folder.path()).filePath("binary.plist").toStdString();
            const perch::Bytes bytes = perch::plist::toBinary(preferences);
            // The stream is a temporary, destroyed at the end of this statement, so the file is
            // flushed and closed before its path is returned.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            return path;
        }(),
        [] {
            const std::string path = QDir(folder.path()).filePath("xml.plist").toStdString();
            std::ofstream(path, std::ios::binary) << perch::plist::toXml(preferences);
            return path;
        }(),
    };
    return paths[format];
}

void setLabel(benchmark::State& state, Format format) {
    state.SetLabel(format == kBinary ? "binary" : "XML");
}

// The agent's read, as the settings reader takes it, without the controller.
void BM_AgentSettingsRead(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    const std::string& path = preferencesFile(format);
    for (auto _ : state) {
        const auto preferences = perch::plist::readFile(path);
        // A failed step yields null or nullopt and skips the next, so the single check on record
        // covers reading, finding and decoding.
        const perch::Bytes* archive =
            preferences ? perch::settings::settingsArchive(*preferences) : nullptr;
        const auto record = archive ? perch::settings::decodeDataToDict(*archive) : std::nullopt;
        if (!record) {
            state.SkipWithError("no settings record");
            break;
        }
        benchmark::DoNotOptimize(perch::settings::readSettingsRecord(*record));
        const auto jobs = perch::settings::readJobRecords(*perch::settings::jobList(*record));
        // A read that lost entries would look faster than it is, so a wrong count ends the run
        // with an error.
        if (jobs.size() != kJobEntries) {
            state.SkipWithError("job records missing");
            break;
        }
        benchmark::DoNotOptimize(jobs.data());
    }
    setLabel(state, format);
}

// The floor: the file read and parsed by libplist, the tree freed.
void BM_BarePlistParse(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    const std::string& path = preferencesFile(format);
    for (auto _ : state) {
        // Opening and reading the file stay inside the loop because the settings read also starts
        // from the path.
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        plist_t root = nullptr;
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        if (!root) {
            state.SkipWithError("not a property list");
            break;
        }
        // Freed in every iteration, so the trees don't pile up and their release counts in the
        // time.
        plist_free(root);
    }
    setLabel(state, format);
}

// Where the read's time goes: the archive decoded alone, from memory.
void BM_SettingsArchiveDecode(benchmark::State& state) {
    // Encoded once ahead of the loop, so only decoding is timed.
    const perch::Bytes archive = perch::typedstream::encode(settingsRecord());
    for (auto _ : state)
        benchmark::DoNotOptimize(perch::settings::decodeDataToDict(archive));
}

BENCHMARK(BM_BarePlistParse)->Arg(kBinary)->Arg(kXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentSettingsRead)->Arg(kBinary)->Arg(kXml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsArchiveDecode)->Unit(benchmark::kMicrosecond);

} // namespace
