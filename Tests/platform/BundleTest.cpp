/*
 * Lays out bundle folders on disk and checks what perch::Bundle makes of them: the Info.plist in
 * its forms, the program path, localized values and resource lookups. The files are written before
 * the bundle is opened, and each change of language is followed by opening it again. The property
 * list tests at the end need no files: they hand bytes straight to the parser and either compare
 * the result with the value those bytes came from or expect none.
 */
#include "platform/core/Bundle.h"
#include "BundleTree.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using perch::Bundle;
using perch::Dictionary;
using perch::Value;
using perch::test::BundleTree;
using perch::test::writePlist;

// Cutting the last path component gives the folder to create: ".../Contents/Info.plist" needs
// ".../Contents". A failed ASSERT leaves only this helper, so the calling test still runs on. The
// file is closed on return, which puts its bytes on disk before a bundle is opened.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const Value kInfo(Dictionary{{"CFBundleIdentifier", Value("org.example.App")},
                             {"CFBundleExecutable", Value("App")},
                             {"CFBundleName", Value("Plain name")}});

TEST(BundleTest, InfoPlistInEveryForm) {
    struct Case {
        const char* name;
        std::optional<QByteArray> contents; // nullopt: no Info.plist
        bool hasIdentifier;
    };
    const std::string xml = perch::plist::toXml(kInfo);
    const perch::Bytes binary = perch::plist::toBinary(kInfo);
    // "missing" writes no file at all, while "empty" writes one of zero bytes. Twenty bytes of the
    // binary form keep its header but cannot hold the 32-byte trailer that a reader starts from.
    const Case cases[] = {
        {"XML", QByteArray::fromStdString(xml), true},
        {"binary",
         QByteArray(reinterpret_cast<const char*>(binary.data()),
                    static_cast<qsizetype>(binary.size())),
         true},
        {"missing", std::nullopt, false},
        {"empty", QByteArray(), false},
        {"malformed", QByteArray("<plist><dict><key>CFBundleIdentifier"), false},
        {"not a dictionary", QByteArray::fromStdString(perch::plist::toXml(Value("x"))), false},
        {"truncated binary", QByteArray(reinterpret_cast<const char*>(binary.data()), 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps the Info.plist of one case from being found by the next.
        BundleTree tree;
        const QString path = tree.makeBundle("App.app", std::nullopt);
        // This asks whether contents were given, not whether they are empty, so the "empty" case
        // does write its file.
        if (c.contents)
            writeFile(path + "/Contents/Info.plist", *c.contents);
        const auto bundle = Bundle::withPath(path.toStdString());
        // The bundle opens in every case: an unreadable Info.plist costs its values, not the
        // bundle.
        ASSERT_TRUE(bundle.has_value());
        EXPECT_EQ(bundle->bundleIdentifier().has_value(), c.hasIdentifier);
        EXPECT_FALSE(bundle->executablePath().has_value()); // no program file was made
    }
}

TEST(BundleTest, NoFolderNoBundle) {
    EXPECT_FALSE(Bundle::withPath("/nonexistent/App.app").has_value());
    EXPECT_FALSE(Bundle::withPath("").has_value());
}

TEST(BundleTest, ExecutableMustExistAndStayInsideTheBundle) {
    BundleTree tree;
    const QString path = tree.makeBundle("App.app", kInfo, QStringLiteral("/bin/true"));
    const auto bundle = Bundle::withPath(path.toStdString());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->executablePath(), (path + "/Contents/MacOS/App").toStdString());

    // Counted from Contents/MacOS, three steps up reach the folder that holds Escape.app, so the
    // name points outside the bundle. The bundle still opens, and just its program path is
    // withheld.
    const QString escaping = tree.makeBundle(
        "Escape.app", Value(Dictionary{{"CFBundleExecutable", Value("../../../bin/true")}}));
    EXPECT_FALSE(Bundle::withPath(escaping.toStdString())->executablePath().has_value());
}

TEST(BundleTest, LocalizedValuesAndStrings) {
    BundleTree tree;
    const QString path = tree.makeBundle("App.app", kInfo);
    const QString resources = path + "/Contents/Resources/";
    writePlist(resources + "de.lproj/InfoPlist.strings",
               Value(Dictionary{{"CFBundleName", Value("Deutscher Name")}}));
    writePlist(resources + "en.lproj/Localizable.strings",
               Value(Dictionary{{"Hello", Value("Hello")}}));
    writePlist(resources + "de.lproj/Localizable.strings",
               Value(Dictionary{{"Hello", Value("Hallo")}}));

    // The tables lie in de.lproj, so "de_DE" has to fall back to "de". LANG decides here only
    // while LANGUAGE, LC_ALL and LC_MESSAGES are unset or empty, because they outrank it.
    setenv("LANG", "de_DE.UTF-8", 1);
    auto bundle = Bundle::withPath(path.toStdString());
    EXPECT_EQ(*bundle->objectForInfoDictionaryKey("CFBundleName")->asString(), "Deutscher Name");
    EXPECT_EQ(bundle->localizedString("Hello"), "Hallo");
    // A key found in no table comes back as itself, unless the caller passes a fallback.
    EXPECT_EQ(bundle->localizedString("Missing"), "Missing");
    EXPECT_EQ(bundle->localizedString("Missing", "Fallback"), "Fallback");

    // There is no fr.lproj, so "Hello" comes from the English table. English has no
    // InfoPlist.strings, so the name falls through to the plain Info.plist value.
    setenv("LANG", "fr_FR.UTF-8", 1);
    bundle = Bundle::withPath(path.toStdString());
    EXPECT_EQ(*bundle->objectForInfoDictionaryKey("CFBundleName")->asString(), "Plain name");
    EXPECT_EQ(bundle->localizedString("Hello"), "Hello");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Absent"), nullptr);
    setenv("LANG", "C.UTF-8", 1);
}

TEST(BundleTest, ResourceNamesCannotLeaveTheBundle) {
    BundleTree tree;
    const QString path = tree.makeBundle("App.app", kInfo);
    // The file really exists one level above Resources, so an empty result means the name was
    // refused, not that nothing was there.
    writeFile(path + "/Contents/secret", "x");
    const auto bundle = Bundle::withPath(path.toStdString());
    EXPECT_FALSE(bundle->pathForResource("../secret").has_value());
    EXPECT_FALSE(bundle->pathForResource("..").has_value());
}

TEST(PropertyListTest, RoundTripsBothForms) {
    // The values sit at edges of the formats: the largest signed 64-bit integer, text beyond
    // ASCII, bytes 0 and 255, and an empty array inside another. 2.5 is exact in binary, so
    // comparing for equality is sound.
    const Value value(Dictionary{
        {"int", Value::integer(-7)},
        {"big", Value::integer(INT64_MAX)},
        {"real", Value::real(2.5)},
        {"flag", Value(true)},
        {"text", Value("größe")},
        {"data", Value(perch::Bytes{0, 1, 255})},
        {"list", Value(perch::Array{Value("a"), Value(perch::Array{})})},
    });
    const std::string xml = perch::plist::toXml(value);
    // The parser is not told which form it gets; it has to tell XML from binary by the bytes.
    EXPECT_EQ(perch::plist::parse(xml.data(), xml.size()), value);
    const perch::Bytes binary = perch::plist::toBinary(value);
    EXPECT_EQ(perch::plist::parse(binary.data(), binary.size()), value);
}

TEST(PropertyListTest, RefusesWhatIsNotAPropertyList) {
    // Several of these begin as a property list does and then stop, so a matching start alone must
    // not be accepted.
    for (const std::string bad :
         {"", "garbage", "<plist>", "bplist00", "<?xml version=\"1.0\"?>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(perch::plist::parse(bad.data(), bad.size()).has_value());
    }
}

TEST(PropertyListTest, NestingBeyondTheLimitIsRefused) {
    std::string deep;
    // Taken from the limit, so the test still exceeds it when the limit changes. Every tag is
    // closed again, which leaves the depth as the reason for refusal.
    const int depth = perch::plist::kMaxDepth + 10;
    for (int i = 0; i < depth; ++i)
        deep += "<array>";
    for (int i = 0; i < depth; ++i)
        deep += "</array>";
    const std::string doc = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + deep + "</plist>";
    EXPECT_FALSE(perch::plist::parse(doc.data(), doc.size()).has_value());
}

} // namespace
