// The main of a fuzz target built without libFuzzer: it feeds the target's entry point every file
// named on the command line, and every file of each folder named there (its kept corpus), one
// input at a time, as a reproducer does. A finding shows as the crash or trap it was.
//
//   fuzz_TARGET [FILE | FOLDER]...
//
// Exit status 0 when every input ran, 1 when an input could not be read or none was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The files an argument names: itself, or the regular files of the folder, by name.
std::vector<fs::path> inputsOf(const fs::path& argument, std::error_code& error) {
    if (!fs::is_directory(argument, error))
        return {argument};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, error))
        if (entry.is_regular_file(error))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool run(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    // An empty input is passed as a valid pointer, as libFuzzer does.
    static const std::uint8_t empty = 0;
    const auto* data = bytes.empty() ? &empty : reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::fprintf(stderr, "running %s (%zu bytes)\n", file.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(data, bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::size_t ran = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const std::vector<fs::path> files = inputsOf(argv[i], error);
        if (error) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[i], error.message().c_str());
            ok = false;
            continue;
        }
        for (const fs::path& file : files) {
            ok = run(file) && ok;
            ++ran;
        }
    }
    std::fprintf(stderr, "%zu inputs ran\n", ran);
    return ok && ran > 0 ? 0 : 1;
}
