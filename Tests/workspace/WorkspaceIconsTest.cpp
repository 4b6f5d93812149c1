// Icons for files and file types through a real icon theme, real desktop entries and real
// bundles, asked of workspace-probe in a desktop of its own.
#include "DesktopFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using perch::test::DesktopFixture;

// No two of these colours are equal, and none is the plain red put into picture.png, so the single
// colour the probe prints tells which icon was chosen. The kBundle colours and kMailer fill image
// files; the others fill icons inside a theme.
const QColor kFolder("#e0a000");
const QColor kText("#00a0e0");
const QColor kImage("#a000e0");
const QColor kExecutable("#00e0a0");
const QColor kViewer("#e00050");
const QColor kMailer("#5050e0");
const QColor kBundlePng("#10e010");
const QColor kBundleSvg("#e01010");
const QColor kBundleIcns("#1010e0");
const QColor kAdwaitaFolder("#804000");

// Gives the same "#rrggbb" form the probe prints, without alpha, so answers can be compared as
// plain text.
QString hex(const QColor& colour) { return colour.name(QColor::HexRgb); }

// Encodes one solid 32x32 picture as ICNS in memory. A failed write, as when Qt has no ICNS
// plug-in, gives an empty array, which the caller must check before using the bytes.
QByteArray icns(const QColor& colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "icns");
    return writer.write(image) ? bytes : QByteArray();
}

// One question to the probe, written "kind:argument", with the exact line it should print: a
// colour or "null". The label what is only shown when the answer differs.
struct Case {
    const char* what;
    QString question;
    QString expected;
};

// Puts all questions to a single probe run and pairs answers with cases by position. The ASSERT
// macros need a function returning void, and a failed one leaves only this function: the calling
// test goes on to its next statement.
void expectAnswers(const DesktopFixture& desktop, const std::vector<Case>& cases,
                   const QString& dataDirs, const QString& theme) {
    QStringList questions;
    for (const Case& c : cases)
        questions << c.question;
    const auto answers = desktop.ask(questions, dataDirs, theme);
    ASSERT_TRUE(answers.has_value()) << "the probe hung or failed";
    // A missing or extra line would pair answers with the wrong cases, and with too few lines at()
    // below would run past the end of the list.
    ASSERT_EQ(answers->size(), static_cast<qsizetype>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(answers->at(static_cast<qsizetype>(i)).toStdString(),
                  cases[i].expected.toStdString())
            << cases[i].what;
}

// GoogleTest builds a new fixture object for each test, so each has its own temporary desktop, and
// themes or files made by one test are not seen by another.
class WorkspaceIconsTest : public ::testing::Test {
protected:
    // The set-up is done here and not in a constructor because a failed ASSERT in SetUp keeps the
    // test body from running.
    void SetUp() override {
        ASSERT_TRUE(desktop.isValid());
        // The theme has generic names such as text-x-generic but no text-plain, so a text file can
        // get kText only through the generic icon of its type. It has nothing for an unknown type,
        // which is why that case expects "null".
        ASSERT_TRUE(
            DesktopFixture::makeTheme(desktop.systemData(), QStringLiteral("PerchTest"),
                                      {{QStringLiteral("folder"), kFolder},
                                       {QStringLiteral("text-x-generic"), kText},
                                       {QStringLiteral("image-x-generic"), kImage},
                                       {QStringLiteral("application-x-executable"), kExecutable},
                                       {QStringLiteral("perch-viewer"), kViewer}}));
    }

    // Only builds the path and creates nothing, so it serves equally for names that are meant to
    // be absent.
    QString file(const QString& name) const {
        return desktop.root() + QStringLiteral("/files/") + name;
    }

    DesktopFixture desktop;
};

TEST_F(WorkspaceIconsTest, FilesOfEveryKind) {
    const QString files = desktop.root() + QStringLiteral("/files");
    // Also makes the files folder itself, which mkfifo and QFile::link below need, as neither
    // creates parent folders.
    ASSERT_TRUE(QDir().mkpath(files + QStringLiteral("/folder")));
    ASSERT_TRUE(DesktopFixture::writeFile(file("notes.txt"), "some text\n"));
    // The content is red while the expected answer is kImage: a reply of #ff0000 would mean the
    // picture itself was shown instead of its type's icon.
    ASSERT_TRUE(DesktopFixture::writeFile(file("picture.png"), DesktopFixture::solidPng(Qt::red)));
    ASSERT_TRUE(DesktopFixture::writeFile(file("empty.txt"), {}));
    ASSERT_TRUE(DesktopFixture::writeFile(file("mailer.png"), DesktopFixture::solidPng(kMailer)));
    // Opening a fifo for reading blocks until a writer comes, and none ever does here. Code that
    // opened it that way would hang the probe, and ask would answer nullopt after its time limit.
    ASSERT_EQ(mkfifo(file("fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file("absent"), file("dangling")));
    ASSERT_TRUE(QFile::link(file("loop"), file("loop")));

    // Bundles: their own icon in every readable form, or the generic application icon.
    const QString apps = desktop.root() + QStringLiteral("/apps/");
    ASSERT_TRUE(DesktopFixture::makeBundle(apps + "Png.app", QStringLiteral("AppIcon.png")));
    // The picture is 64x64 but the probe draws at 16x16; being one solid colour, it keeps the same
    // middle pixel after scaling.
    ASSERT_TRUE(DesktopFixture::writeFile(apps + "Png.app/Contents/Resources/AppIcon.png",
                                          DesktopFixture::solidPng(kBundlePng, 64)));
    // The name has no extension here, so the lookup has to find AppIcon.svg by trying suffixes;
    // Icns.app below does the same for .icns.
    ASSERT_TRUE(DesktopFixture::makeBundle(apps + "Svg.app", QStringLiteral("AppIcon")));
    ASSERT_TRUE(DesktopFixture::writeFile(apps + "Svg.app/Contents/Resources/AppIcon.svg",
                                          DesktopFixture::solidSvg(kBundleSvg)));
    const QByteArray icnsBytes = icns(kBundleIcns);
    ASSERT_FALSE(icnsBytes.isEmpty()) << "the Qt ICNS image plug-in is missing";
    ASSERT_TRUE(DesktopFixture::makeBundle(apps + "Icns.app", QStringLiteral("AppIcon")));
    ASSERT_TRUE(
        DesktopFixture::writeFile(apps + "Icns.app/Contents/Resources/AppIcon.icns", icnsBytes));
    // Named as an ICNS file, held as SVG or PNG; or an ICNS file that holds no image beside a PNG.
    ASSERT_TRUE(
        DesktopFixture::makeBundle(apps + "IcnsNamedSvg.app", QStringLiteral("AppIcon.icns")));
    ASSERT_TRUE(DesktopFixture::writeFile(apps + "IcnsNamedSvg.app/Contents/Resources/AppIcon.svg",
                                          DesktopFixture::solidSvg(kBundleSvg)));
    // The upper-case suffix checks that the extension is recognised whatever its case:
    // AppIcon.ICNS still has to lead to AppIcon.png.
    ASSERT_TRUE(
        DesktopFixture::makeBundle(apps + "IcnsNamedPng.app", QStringLiteral("AppIcon.ICNS")));
    ASSERT_TRUE(DesktopFixture::writeFile(apps + "IcnsNamedPng.app/Contents/Resources/AppIcon.png",
                                          DesktopFixture::solidPng(kBundlePng, 64)));
    ASSERT_TRUE(DesktopFixture::makeBundle(apps + "BadIcns.app", QStringLiteral("AppIcon.icns")));
    // The file exists under exactly the name the bundle gives, so finding it is not enough:
    // decoding has to fail and the search has to go on to the PNG.
    ASSERT_TRUE(DesktopFixture::writeFile(apps + "BadIcns.app/Contents/Resources/AppIcon.icns",
                                          "not an icon"));
    ASSERT_TRUE(DesktopFixture::writeFile(apps + "BadIcns.app/Contents/Resources/AppIcon.png",
                                          DesktopFixture::solidPng(kBundlePng, 64)));
    ASSERT_TRUE(DesktopFixture::makeBundle(apps + "NoIcon.app", std::nullopt));
    ASSERT_TRUE(DesktopFixture::makeBundle(apps + "FifoIcon.app", QStringLiteral("AppIcon.png")));
    // The fifo takes the place of the icon file, so Contents/Resources must already exist from
    // makeBundle. The expected answer is the generic application icon, not "null".
    ASSERT_EQ(
        mkfifo((apps + "FifoIcon.app/Contents/Resources/AppIcon.png").toLocal8Bit().constData(),
               0600),
        0);
    ASSERT_TRUE(
        DesktopFixture::makeBundle(apps + "Escape.app", QStringLiteral("../../../mailer.png")));
    // Built by hand, without makeBundle, because Info.plist itself has to be the fifo.
    ASSERT_TRUE(QDir().mkpath(apps + "FifoInfo.app/Contents"));
    ASSERT_EQ(mkfifo((apps + "FifoInfo.app/Contents/Info.plist").toLocal8Bit().constData(), 0600),
              0);

    // Desktop entries: an icon name, an image path, and paths that lead nowhere usable.
    const auto entry = [&](const QString& name, const QString& icon) {
        // The entries differ only in their name and Icon line, so a different answer comes from
        // how that icon value was handled.
        return DesktopFixture::makeDesktopEntry(file(name), {QStringLiteral("Name=%1").arg(name),
                                                             QStringLiteral("Exec=/bin/true"),
                                                             QStringLiteral("Icon=%1").arg(icon)});
    };
    ASSERT_TRUE(entry("viewer.desktop", QStringLiteral("perch-viewer")));
    ASSERT_TRUE(entry("mailer.desktop", file("mailer.png")));
    ASSERT_TRUE(entry("fifo.desktop", file("fifo")));
    // Starting with "../" makes this a relative value although a full path follows. If it were
    // followed to the picture the answer would be kMailer; kText shows the entry got its type's
    // icon.
    ASSERT_TRUE(entry("escape.desktop", QStringLiteral("../../../../") + file("mailer.png")));
    ASSERT_TRUE(entry("unknown.desktop", QStringLiteral("no-such-icon")));

    const QString q = QStringLiteral("icon:");
    // Failures come in two levels. A bundle or desktop entry with an unusable icon still gets a
    // generic one, kExecutable or kText. A fifo, device, broken link, absent file or empty path
    // gets "null". The last question is just "icon:", which the probe splits into a kind and an
    // empty argument.
    expectAnswers(
        desktop,
        {
            {"folder type", "type:inode/directory", hex(kFolder)},
            {"text type, by its generic icon", "type:text/plain", hex(kText)},
            {"unknown type", "type:application/x-no-such-type", "null"},
            {"folder", q + files + "/folder", hex(kFolder)},
            {"text file", q + file("notes.txt"), hex(kText)},
            {"picture file: its type's icon", q + file("picture.png"), hex(kImage)},
            {"0-byte file", q + file("empty.txt"), hex(kText)},
            {"bundle with a PNG icon", q + apps + "Png.app", hex(kBundlePng)},
            {"bundle with an SVG icon", q + apps + "Svg.app", hex(kBundleSvg)},
            {"bundle with an ICNS icon", q + apps + "Icns.app", hex(kBundleIcns)},
            {"bundle icon named .icns, held as SVG", q + apps + "IcnsNamedSvg.app",
             hex(kBundleSvg)},
            {"bundle icon named .ICNS, held as PNG", q + apps + "IcnsNamedPng.app",
             hex(kBundlePng)},
            {"bundle icon .icns unreadable, PNG beside it", q + apps + "BadIcns.app",
             hex(kBundlePng)},
            {"bundle without icon", q + apps + "NoIcon.app", hex(kExecutable)},
            {"bundle icon that is a fifo", q + apps + "FifoIcon.app", hex(kExecutable)},
            {"bundle icon outside the bundle", q + apps + "Escape.app", hex(kExecutable)},
            {"bundle whose Info.plist is a fifo", q + apps + "FifoInfo.app", hex(kExecutable)},
            {"desktop entry, icon name", q + file("viewer.desktop"), hex(kViewer)},
            {"desktop entry, icon path", q + file("mailer.desktop"), hex(kMailer)},
            {"desktop entry, icon path a fifo", q + file("fifo.desktop"), hex(kText)},
            {"desktop entry, icon name with '/'", q + file("escape.desktop"), hex(kText)},
            {"desktop entry, icon not in the theme", q + file("unknown.desktop"), hex(kText)},
            {"fifo", q + file("fifo"), "null"},
            {"device", q + "/dev/zero", "null"},
            {"dangling link", q + file("dangling"), "null"},
            {"looping link", q + file("loop"), "null"},
            {"nothing there", q + file("absent"), "null"},
            {"no path", q, "null"},
        },
        desktop.systemData(), QStringLiteral("PerchTest"));
}

// Makes three probe runs that differ in data folders and theme. Separate processes are needed
// because the folders are read once per process.
TEST_F(WorkspaceIconsTest, ThemeWhenTheDesktopSetsNone) {
    // Without a theme from the desktop, Adwaita serves where installed; hicolor alone has no
    // folder icon.
    const QString withAdwaita = desktop.root() + QStringLiteral("/adwaita-share");
    // Kept apart from systemData so that each run can include or leave out Adwaita through its
    // list of data folders.
    ASSERT_TRUE(DesktopFixture::makeTheme(withAdwaita, QStringLiteral("Adwaita"),
                                          {{QStringLiteral("folder"), kAdwaitaFolder}}));
    // The run gets this folder as its whole XDG_DATA_DIRS, so /usr/share is not searched; the link
    // keeps the system's MIME database within reach.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/usr/share/mime"), withAdwaita + QStringLiteral("/mime")));
    expectAnswers(desktop, {{"Adwaita installed", "type:inode/directory", hex(kAdwaitaFolder)}},
                  withAdwaita, {});
    // Holds the MIME link but no icons folder, so "null" below comes from the lack of a theme and
    // not from a missing MIME database.
    const QString bare = desktop.root() + QStringLiteral("/bare-share");
    ASSERT_TRUE(QDir().mkpath(bare));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), bare + QStringLiteral("/mime")));
    expectAnswers(desktop, {{"no theme at all", "type:inode/directory", "null"}}, bare, {});
    // A theme the desktop sets that lacks an icon and names no parent falls back to Adwaita too.
    ASSERT_TRUE(DesktopFixture::makeTheme(desktop.systemData(), QStringLiteral("Sparse"),
                                          {{QStringLiteral("text-x-generic"), kText}}));
    // Both data folders are joined with ':' so that Sparse and Adwaita are found together. This
    // Adwaita has only a folder icon, so kText must come from Sparse. PerchTest from SetUp lies in
    // systemData too, and an answer of kFolder would show that its icon was wrongly taken.
    expectAnswers(desktop,
                  {{"desktop theme without folder", "type:inode/directory", hex(kAdwaitaFolder)},
                   {"desktop theme's own icon", "type:text/plain", hex(kText)}},
                  desktop.systemData() + QLatin1Char(':') + withAdwaita, QStringLiteral("Sparse"));
}

} // namespace
