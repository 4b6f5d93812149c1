#include "LoginFixture.h"

#include "AutostartFolder.h"
#include "ExecLine.h"
#include "FileURL.h"
#include "LoginItemsAE.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace perch::test {

void LoginTest::SetUp() {
    AgentTest::SetUp();
    fs::remove_all(folder());
}

void LoginTest::TearDown() {
    std::error_code ec;
    fs::remove_all(folder(), ec);
}

fs::path LoginTest::folder() { return autostart::userFolder(); }

void LoginTest::writeEntry(const std::string& fileName, const std::optional<std::string>& exec) {
    fs::create_directories(folder());
    std::ofstream out(folder() / fileName, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=" << fileName << "\n";
    if (exec)
        out << "Exec=" << *exec << "\n";
    ASSERT_TRUE(out.good()) << fileName;
}

std::vector<std::string> LoginTest::fileNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::optional<std::string>> LoginTest::itemURLs() {
    std::optional<Array> items;
    EXPECT_EQ(LIAECopyLoginItems(items), kLIAENoErr);
    std::vector<std::optional<std::string>> urls;
    for (const Value& item : items.value_or(Array{})) {
        const Value* url = item.find("URL");
        urls.push_back(url && url->isString() ? std::optional(*url->asString()) : std::nullopt);
    }
    return urls;
}

std::string LoginTest::quoted(const std::string& path) { return quoteExecArgument(path); }

std::string LoginTest::programIn(const std::string& bundle, const std::string& executable) {
    return bundle + "/Contents/MacOS/" + executable;
}

std::string LoginTest::bundleURL(const std::string& bundle) {
    return fileURLString(bundle).value_or("(no URL)") + "/";
}

std::string LoginTest::agentFolder() const { return fs::path(agent()).parent_path().string(); }

} // namespace perch::test
