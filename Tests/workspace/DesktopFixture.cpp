/*
 * Builds a desktop under a root folder of its own and puts questions about it to a separate probe
 * program. The helpers write themes, entries, bundles and images, and those that make files go
 * through one writer that also creates the folders. ask() points HOME and the XDG variables at
 * this desktop while the probe runs, so a test has to write its files before it asks.
 */
#include "DesktopFixture.h"

#include "ChildProcess.h"
#include "ScopedEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <memory>
#include <vector>

namespace perch::test {
namespace {

// The CRC-32 that PNG uses, taken bit by bit from the low end: the register starts as all ones and
// is inverted at the end. 0u - (crc & 1u) is all ones or zero, so the polynomial is applied only
// when the lowest bit was set.
std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : bytes) {
        // char may be signed: without the cast a byte such as 0x89 would extend to 0xffffff89 and
        // disturb the upper bits.
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes that must already be there, the highest first: 258 becomes 0, 0, 1, 2.
void putBigEndian(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xffu);
}

} // namespace

DesktopFixture::DesktopFixture() : mRoot(mDir.path()) {
    QDir().mkpath(systemData());
    QDir().mkpath(userData());
    QDir().mkpath(config());
    // The MIME database stays the system's: only icons and applications are the fixture's.
    QFile::link(QStringLiteral("/usr/share/mime"), systemData() + QStringLiteral("/mime"));
}

bool DesktopFixture::writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A write that stores fewer bytes than given counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray DesktopFixture::solidPng(const QColor& colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Only the header claims the given size; the pixel data stay those of a 1 x 1 image.
QByteArray DesktopFixture::pngDeclaring(std::uint32_t width, std::uint32_t height) {
    QByteArray png = solidPng(Qt::black, 1);
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height; the CRC covers the type
    // and the 13 data bytes.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    // The CRC has to come last, as it covers the width and height just written: 17 bytes from 12
    // on end at 29, where it is stored.
    putBigEndian(png, 29, crc32(png.mid(12, 17)));
    return png;
}

// One arg(size) fills all four places marked %1. colour.name() has the form #rrggbb, so a colour's
// transparency is lost.
QByteArray DesktopFixture::solidSvg(const QColor& colour, int size) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\">"
                          "<rect width=\"%1\" height=\"%1\" fill=\"%2\"/></svg>")
        .arg(size)
        .arg(colour.name())
        .toUtf8();
}

bool DesktopFixture::makeTheme(const QString& dataFolder, const QString& name,
                               const QList<QPair<QString, QColor>>& icons) {
    const QString folder = dataFolder + QStringLiteral("/icons/") + name;
    bool ok = writeFile(folder + QStringLiteral("/index.theme"),
                        QStringLiteral("[Icon Theme]\nName=%1\nDirectories=16x16/any\n\n"
                                       "[16x16/any]\nSize=16\nType=Fixed\n")
                            .arg(name)
                            .toUtf8());
    // After the first failure the remaining icons are not written, and false is returned.
    for (const auto& [icon, colour] : icons)
        ok = ok && writeFile(folder + QStringLiteral("/16x16/any/") + icon + QStringLiteral(".png"),
                             solidPng(colour));
    return ok;
}

bool DesktopFixture::makeDesktopEntry(const QString& path, const QStringList& lines) {
    return writeFile(
        path,
        (QStringList{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application")} + lines)
                .join(QLatin1Char('\n'))
                .toUtf8() +
            '\n');
}

// Without iconFile the key is left out altogether, while an empty string writes the key with an
// empty value. The name goes into the XML as it is, so it must not contain characters such as & or
// <.
bool DesktopFixture::makeBundle(const QString& path, const std::optional<QString>& iconFile) {
    QString info = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<plist version=\"1.0\"><dict>"
                                  "<key>CFBundleIdentifier</key><string>org.example.test</string>");
    if (iconFile)
        info += QStringLiteral("<key>CFBundleIconFile</key><string>%1</string>").arg(*iconFile);
    info += QStringLiteral("</dict></plist>\n");
    return QDir().mkpath(path + QStringLiteral("/Contents/Resources")) &&
           writeFile(path + QStringLiteral("/Contents/Info.plist"), info.toUtf8());
}

std::optional<QStringList> DesktopFixture::ask(const QStringList& questions,
                                               const QString& dataDirs,
                                               const QString& theme) const {
    // Holds the settings until ask() returns, so that they are in force for the whole run of the
    // probe.
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
    const auto set = [&](const char* name, const std::optional<QString>& value) {
        environment.push_back(std::make_unique<ScopedEnvironment>(name, value));
    };
    set("HOME", home());
    set("XDG_DATA_HOME", userData());
    set("XDG_CONFIG_HOME", config());
    set("XDG_DATA_DIRS", dataDirs);
    set("XDG_CURRENT_DESKTOP", std::nullopt);
    set("XDG_CONFIG_DIRS", mRoot + QStringLiteral("/etc-xdg"));
    QStringList arguments;
    if (!theme.isEmpty())
        arguments << QStringLiteral("--theme") << theme;
    const ProcessRun run = runToEnd(QStringLiteral(WORKSPACE_PROBE), arguments + questions, 20000);
    // nullopt means that the probe did not finish properly, which callers must keep apart from an
    // empty answer.
    if (!run.finished || run.crashed || run.exitCode != 0)
        return std::nullopt;
    // Empty lines are kept because each one is the answer "nothing found". Only the piece after
    // the final line break is dropped: "a\n\n" gives "a" and an empty answer.
    QStringList lines = run.out.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace perch::test
