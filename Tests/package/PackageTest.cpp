// The Debian packages that `make package` makes, made once from this build with CPack and
// installed into a root with dpkg-deb, as a vendor or a user gets them: the package_setup test
// (MakePackages.cmake) makes them in PERCH_PACKAGES before these tests run.
#include "VendorSupport.h"

#include "AgentProcess.h"
#include "BundleTree.h"
#include "ChildProcess.h"
#include "RunIdentifiers.h"
#include "Scanner.h"
#include "ScopedEnvironment.h"
#include "TestSupport.h"

#include "PerchDataSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace perch::test {
namespace {

// The agent's bundle inside the installed reference main application.
const QString kInstalledAgent =
    QStringLiteral(PERCH_INSTALLED_BUNDLES "/PerchScan.app/Contents/Library/LoginItems/"
                                           "PerchAgent.app");
// The data sources' folder without its trailing "/".
const QString kFolder = QString(PERCH_DATA_SOURCES_FOLDER).chopped(1);

struct Package {
    QString name;
    QString file; // the .deb
};

class PackageTest : public ::testing::Test {
protected:
    // Finds the packages made, each installed into the root already.
    static void SetUpTestSuite() {
        sScratch = std::make_unique<QTemporaryDir>();
        for (const QFileInfo& deb :
             QDir(PERCH_PACKAGES "/debs").entryInfoList({"*.deb"}, QDir::Files))
            sPackages.push_back({field(deb.filePath(), "Package"), deb.filePath()});
    }
    static void TearDownTestSuite() { sScratch.reset(); }

    void SetUp() override {
        ASSERT_FALSE(sPackages.empty())
            << "no packages in " PERCH_PACKAGES "/debs: the package_setup test makes them";
    }

    static QString root() { return PERCH_PACKAGES "/root"; }

    static QString field(const QString& deb, const QString& name) {
        return runToEnd("dpkg-deb", {"-f", deb, name}).out.trimmed();
    }

    static const Package* package(const QString& name) {
        for (const Package& p : sPackages)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    // The files a package holds, as absolute paths once installed; folders left out.
    static QStringList contents(const Package& p) {
        QStringList files;
        const QString listing = runToEnd("dpkg-deb", {"-c", p.file}).out;
        for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u'd'))
                continue;
            // "-rw-r--r-- root/root 1234 2024-01-01 00:00 ./usr/bin/perchctl[ -> target]"
            QString path = line.section(QRegularExpression(" +"), 5);
            path = path.section(" -> ", 0, 0);
            files << path.mid(1);
        }
        return files;
    }

    // The ELF files installed from the packages (programs, libraries, plug-ins).
    static QStringList elfFiles() {
        QStringList files;
        QDirIterator it(root(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.read(4) == "\x7f"
                                                                  "ELF")
                files << file.fileName();
        }
        return files;
    }

    static inline std::unique_ptr<QTemporaryDir> sScratch;
    static inline std::vector<Package> sPackages;
};

TEST_F(PackageTest, EachPackageHoldsItsParts) {
    const QString multiarchLib = PERCH_INSTALLED_LIB;
    struct Case {
        QString package;
        QStringList files;
    };
    const Case cases[] = {
        {"perch-agent",
         {PERCH_INSTALLED_BUNDLES "/PerchAgent.app/Contents/Info.plist",
          PERCH_INSTALLED_BUNDLES "/PerchAgent.app/Contents/MacOS/PerchAgent",
          PERCH_INSTALLED_BUNDLES "/PerchAgent.app/Contents/Resources/bex_osx.svg",
          PERCH_INSTALLED_BUNDLES "/PerchAgent.app/Contents/Resources/en.lproj/Localizable.strings",
          PERCH_INSTALLED_BIN "/perchctl", PERCH_INSTALLED_MAN "/man1/perchctl.1.gz",
          kFolder + "/PerchSANE.ds/Contents/Info.plist",
          kFolder + "/PerchSANE.ds/Contents/MacOS/PerchSANE",
          PERCH_INSTALLED_SHARE "/doc/perch-agent/copyright"}},
        {"perchscan",
         {PERCH_INSTALLED_BUNDLES "/PerchScan.app/Contents/MacOS/PerchScan",
          PERCH_INSTALLED_BUNDLES "/PerchScan.app/Contents/Info.plist",
          kInstalledAgent + "/Contents/MacOS/PerchAgent",
          kInstalledAgent + "/Contents/Info.plist"}},
        {"perch-tools",
         {PERCH_INSTALLED_BIN "/perch-tray-host", PERCH_INSTALLED_MAN "/man1/perch-tray-host.1.gz",
          kFolder + "/PerchSimulator.ds/Contents/MacOS/PerchSimulator",
          multiarchLib + "/perch/sane-test-backend/libsane-perchtest.so.1"}},
        {"libperchsettings0",
         {multiarchLib + "/libperchsettings.so.0",
          multiarchLib + "/libperchsettings.so." PERCH_VERSION}},
        {"libperchsettings-dev",
         {PERCH_INSTALLED_INCLUDE "/PerchSettings.h", PERCH_INSTALLED_INCLUDE "/PerchDataSource.h",
          multiarchLib + "/libperchsettings.so", multiarchLib + "/libperchsettings.a",
          multiarchLib + "/pkgconfig/perchsettings.pc",
          multiarchLib + "/cmake/PerchSettings/PerchSettingsConfig.cmake",
          multiarchLib + "/cmake/PerchSettings/PerchSettingsConfigVersion.cmake"}},
        {"perch-doc",
         {PERCH_INSTALLED_DOC "/README.md", PERCH_INSTALLED_DOC "/LICENSE",
          PERCH_INSTALLED_DOC "/docs/shipping-the-agent.md",
          PERCH_INSTALLED_DOC "/examples/write_settings.c"}},
    };
    ASSERT_EQ(sPackages.size(), std::size(cases));
    QStringList everything;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.toStdString());
        const Package* p = package(c.package);
        ASSERT_TRUE(p);
        const QStringList files = contents(*p);
        for (const QString& file : c.files)
            EXPECT_TRUE(files.contains(file)) << file.toStdString();
        // Debian wants these in every package.
        EXPECT_TRUE(files.contains(PERCH_INSTALLED_SHARE "/doc/" + c.package + "/copyright"));
        EXPECT_TRUE(files.contains(PERCH_INSTALLED_SHARE "/doc/" + c.package + "/changelog.gz"));
        everything += files;
    }
    // No file is in two packages.
    EXPECT_EQ(everything.size(), QSet<QString>(everything.begin(), everything.end()).size());
}

TEST_F(PackageTest, DependenciesComeFromTheBinaries) {
    struct Case {
        QString package;
        QStringList wanted;
        QStringList unwanted;
    };
    const Case cases[] = {
        // The agent's Qt, libplist and GLib, libsane for PerchSANE.ds, and the SVG plug-in that
        // Qt loads for the tray icons.
        {"perch-agent",
         {"libqt6widgets6", "libqt6dbus6", "libplist3", "libglib2.0-0", "libsane1", "libqt6svg6"},
         {}},
        {"libperchsettings0", {"libplist3", "libstdc++6"}, {"libqt6core6"}},
        // libplist's link library, for programs that link the static archive.
        {"libperchsettings-dev", {"libperchsettings0 (= " PERCH_VERSION ")", "libplist-dev"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.toStdString());
        const Package* p = package(c.package);
        ASSERT_TRUE(p);
        const QString depends = field(p->file, "Depends");
        for (const QString& wanted : c.wanted)
            EXPECT_TRUE(depends.contains(wanted)) << depends.toStdString();
        for (const QString& unwanted : c.unwanted)
            EXPECT_FALSE(depends.contains(unwanted)) << depends.toStdString();
    }
    EXPECT_EQ(field(package("perch-doc")->file, "Architecture"), "all");
}

// Built as Debian builds: every program, library and plug-in with full RELRO and BIND_NOW,
// stripped of the .comment and .note sections, and naming neither the source nor the build folder.
TEST_F(PackageTest, BinariesAreHardenedAndStripped) {
    const QStringList files = elfFiles();
    ASSERT_GE(files.size(), 8);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(runToEnd("readelf", {"-dW", file}).out.contains("BIND_NOW"));
        EXPECT_TRUE(runToEnd("readelf", {"-lW", file}).out.contains("GNU_RELRO"));
        const QString sections = runToEnd("readelf", {"-SW", file}).out;
        EXPECT_FALSE(sections.contains(QRegularExpression(R"( \.comment\s)")));
        EXPECT_FALSE(sections.contains(QRegularExpression(R"( \.note\s)")));
        EXPECT_FALSE(sections.contains(".debug_"));
        QFile binary(file);
        ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
        const QByteArray bytes = binary.readAll();
        EXPECT_FALSE(bytes.contains(PERCH_SOURCE_DIR "/"));
        EXPECT_FALSE(bytes.contains(PERCH_BUILD_DIR "/"));
    }
}

// lintian, with every tag shown down to the pedantic and experimental ones, finds nothing that a
// package does not override with its reason.
TEST_F(PackageTest, LintianFindsNothingUnexplained) {
    QStringList arguments{"-I", "-E", "--pedantic"};
    for (const Package& p : sPackages)
        arguments << p.file;
    const auto lintian = runToEnd("lintian", arguments, 600000);
    ASSERT_NE(lintian.exitCode, -1) << "lintian did not run: " << lintian.err.toStdString();
    EXPECT_EQ(lintian.exitCode, 0) << lintian.err.toStdString();
    EXPECT_EQ(lintian.out, "");
}

// libperchsettings0 carries a symbols file that lists exactly what the library exports, and the
// ldconfig trigger, without maintainer scripts.
TEST_F(PackageTest, SettingsLibraryHasSymbolsAndTriggerWithoutScripts) {
    const Package* p = package("libperchsettings0");
    ASSERT_TRUE(p);
    const QString library = root() + PERCH_INSTALLED_LIB "/libperchsettings.so.0";
    const auto symbols = runToEnd("dpkg-deb", {"-I", p->file, "symbols"});
    ASSERT_EQ(symbols.exitCode, 0) << symbols.err.toStdString();
    const QStringList lines = symbols.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString soname = runToEnd("readelf", {"-dW", library})
                               .out.section("Library soname: [", 1)
                               .section(u']', 0, 0);
    EXPECT_EQ(lines.first(), soname + " libperchsettings0 #MINVER#");
    QSet<QString> listed;
    for (const QString& line : lines)
        if (line.startsWith(u' '))
            listed << line.trimmed().section(u' ', 0, 0);

    // "objdump -T": "<address> g    DF .text  <size>  PERCHSETTINGS_0 perch_settings_new"
    QSet<QString> exported;
    const auto table = runToEnd("objdump", {"-T", library});
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    for (const QString& line : table.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() >= 4 && fields.at(1) == u"g" && !line.contains("*UND*"))
            exported << fields.last() + u'@' + fields.at(fields.size() - 2);
    }
    EXPECT_FALSE(exported.isEmpty());
    EXPECT_EQ(listed, exported);

    EXPECT_EQ(runToEnd("dpkg-deb", {"-I", p->file, "triggers"}).out, "activate-noawait ldconfig\n");
    for (const Package& any : sPackages)
        for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
            EXPECT_NE(runToEnd("dpkg-deb", {"-I", any.file, script}).exitCode, 0)
                << any.name.toStdString() << " has a " << script;
}

// `perchctl settings --help` names the settings file's page where the packages install it.
TEST_F(PackageTest, PerchctlNamesTheInstalledDocumentation) {
    const QString page = PERCH_INSTALLED_DOC "/docs/settings-file.md";
    EXPECT_TRUE(QFileInfo(root() + page).isFile());
    const auto help = runToEnd(root() + PERCH_INSTALLED_BIN "/perchctl", {"settings", "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(page + "\n")) << help.out.toStdString();
}

// The installed agent looks in the folder it was built for, where the packages put the data
// sources; pointed at that folder inside the scratch root, it loads the installed simulator. It
// runs from a copy of the installed PerchScan.app that carries the identifiers of this run.
TEST_F(PackageTest, InstalledAgentFindsItsDataSources) {
    for (const QString bundle : {"PerchSANE.ds", "PerchSimulator.ds"})
        EXPECT_TRUE(QFileInfo(root() + kFolder + "/" + bundle + "/Contents/Info.plist").isFile())
            << bundle.toStdString();
    QFile header(root() + PERCH_INSTALLED_INCLUDE "/PerchDataSource.h");
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    EXPECT_TRUE(header.readAll().contains("#define PERCH_DATA_SOURCES_FOLDER \"" +
                                          QByteArray(PERCH_DATA_SOURCES_FOLDER) + "\""));

    BundleTree installed;
    const QString scanApp = installed.makeCopy(
        "PerchScan.app", root() + PERCH_INSTALLED_BUNDLES "/PerchScan.app", mainAppIdentifier());
    const QString agentPath =
        installed.makeCopy("PerchScan.app/Contents/Library/LoginItems/PerchAgent.app",
                           root() + kInstalledAgent, agentIdentifier());
    setScanner(0, 0);
    const auto statusOfAgent = [&agentPath](const QProcessEnvironment& environment) {
        QProcess agent;
        EXPECT_TRUE(startAgentProcess(agent, agentPath, environment));
        QMap<QString, QString> status;
        waitFor(
            [&] {
                status = keyValueLines(
                    runToEnd(perchctlPath(), {"agent", "status", "--id", agentIdentifier()}).out);
                return status.value("DataSourceLoaded") == "true" ||
                       status.value("DataSourceProblem").startsWith("no data source at ");
            },
            10000);
        endChild(agent);
        return status;
    };
    QProcessEnvironment environment = agentEnvironment();
    environment.remove(PERCH_DATA_SOURCES_DIR_ENV);
    const auto asInstalled = statusOfAgent(environment);
    EXPECT_EQ(asInstalled.value("AgentBundle"), agentPath);
    EXPECT_EQ(asInstalled.value("DataSourcesFolder"), PERCH_DATA_SOURCES_FOLDER);

    environment.insert(PERCH_DATA_SOURCES_DIR_ENV, root() + kFolder);
    const auto inScratch = statusOfAgent(environment);
    EXPECT_EQ(inScratch.value("DataSourceLoaded"), "true")
        << inScratch.value("DataSourceProblem").toStdString();
    EXPECT_EQ(inScratch.value("MainApplicationPath"), scanApp);
}

// The example settings writer, built against the installed library and headers with its CMake
// package and with pkg-config, and with the static archive linked in, writes what the agent
// reads; the library exports the C interface alone and needs no Qt.
TEST_F(PackageTest, ExampleBuildsAgainstTheInstalledLibrary) {
    const QString lib = root() + PERCH_INSTALLED_LIB;
    const QString library = lib + "/libperchsettings.so.0";
    const auto exported = runToEnd("nm", {"-D", "--defined-only", library});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // The C interface and the name of its symbol version, nothing else.
    for (const QString& line : exported.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QString symbol = line.section(u' ', 2);
        EXPECT_TRUE(symbol.startsWith("perch_settings_") || symbol == "PERCHSETTINGS_0")
            << line.toStdString();
    }
    const auto needed = runToEnd("readelf", {"-d", library});
    EXPECT_FALSE(needed.out.contains("Qt")) << needed.out.toStdString();

    const QString build = sScratch->path() + "/example";
    // Under the sanitizers, the library needs their runtime in the programs that link it.
    const QString exampleFlags = PERCH_EXAMPLE_CFLAGS;
    const auto configured = runToEnd(PERCH_CMAKE,
                                     {"-S", PERCH_SOURCE_DIR "/examples", "-B", build,
                                      "-DCMAKE_PREFIX_PATH=" + root() + PERCH_INSTALLED_PREFIX,
                                      "-DCMAKE_C_FLAGS=" + exampleFlags},
                                     120000);
    ASSERT_EQ(configured.exitCode, 0)
        << configured.out.toStdString() << configured.err.toStdString();
    const auto built = runToEnd(PERCH_CMAKE, {"--build", build}, 120000);
    ASSERT_EQ(built.exitCode, 0) << built.out.toStdString() << built.err.toStdString();

    QStringList flags;
    {
        const ScopedEnvironment sysroot("PKG_CONFIG_SYSROOT_DIR", root());
        const ScopedEnvironment path("PKG_CONFIG_LIBDIR", lib + "/pkgconfig");
        const auto pc = runToEnd("pkg-config", {"--cflags", "--libs", "perchsettings"});
        ASSERT_EQ(pc.exitCode, 0) << pc.err.toStdString();
        flags = pc.out.trimmed().split(u' ', Qt::SkipEmptyParts);
    }
    const QString withPkgConfig = sScratch->path() + "/write_settings";
    const auto compiled = runToEnd(
        "cc", exampleFlags.split(u' ', Qt::SkipEmptyParts) +
                  QStringList{"-std=c99", "-Wall", "-Werror",
                              PERCH_SOURCE_DIR "/examples/write_settings.c", "-o", withPkgConfig} +
                  flags);
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err.toStdString();

    // With the static archive linked in, by the CMake package's perchsettings_static and by hand,
    // the program needs no libperchsettings.so.0: it runs where none is found.
    const QString withArchive = sScratch->path() + "/write_settings_static";
    const auto linked = runToEnd(
        "cc",
        exampleFlags.split(u' ', Qt::SkipEmptyParts) +
            QStringList{"-std=c99", "-Wall", "-Werror", "-I", root() + PERCH_INSTALLED_INCLUDE,
                        PERCH_SOURCE_DIR "/examples/write_settings.c", "-o", withArchive,
                        "-L" + lib, "-l:libperchsettings.a", "-lplist-2.0", "-lstdc++"});
    ASSERT_EQ(linked.exitCode, 0) << linked.err.toStdString();

    const auto writesPreferences = [](const QString& program) {
        SCOPED_TRACE(program.toStdString());
        const QString identifier = "com.example.Installed";
        QFile::remove(preferencesFileFor(identifier));
        const auto run = runToEnd(program, {identifier});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, preferencesFileFor(identifier) + "\n");
        EXPECT_TRUE(settingsRecordInFile(preferencesFileFor(identifier)));
    };
    for (const QString& program : {build + "/write_settings_static", withArchive}) {
        const QString dynamic = runToEnd("readelf", {"-dW", program}).out;
        EXPECT_TRUE(dynamic.contains("(NEEDED)")) << program.toStdString();
        EXPECT_FALSE(dynamic.contains("libperchsettings")) << dynamic.toStdString();
        writesPreferences(program);
    }

    const ScopedEnvironment libraryPath("LD_LIBRARY_PATH", lib);
    for (const QString& program : {build + "/write_settings", withPkgConfig})
        writesPreferences(program);
}

} // namespace
} // namespace perch::test
