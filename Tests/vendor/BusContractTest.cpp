// The D-Bus contracts kept in docs/dbus/ against what the built agent and PerchScan serve: each
// object a program serves, interface by interface and member by member (types, directions,
// access), at the path its file's root node names; and no object served that no file names.
#include "InterfaceContract.h"

#include "AgentProcess.h"
#include "BundleTree.h"
#include "ChildProcess.h"
#include "RunIdentifiers.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using perch::test::Introspection;
using perch::test::introspectionDifferences;
using perch::test::parseIntrospection;

const QString kContractFolder = QStringLiteral(PERCH_SOURCE_DIR "/docs/dbus");

// One entry to a line, so that a failed comparison with "" prints the whole list readably.
std::string lines(const QStringList& list) { return list.join(u'\n').toStdString(); }

// The introspection data that connection serves at path; empty when it answers none.
QString introspect(const QString& connection, const QString& path) {
    // The call blocks until the reply or an error arrives. An error reply gives an empty string,
    // which parseIntrospection() reports as an error, so a failed call cannot pass for an object
    // without interfaces.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        connection, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect")));
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                      : QString();
}

// The contract files by name. Each holds one interface, is named after it and names the path of
// its object in its root node; a file that does not is reported in problems.
QMap<QString, Introspection> readContracts(QStringList& problems) {
    QMap<QString, Introspection> contracts;
    for (const QString& file :
         QDir(kContractFolder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QFile text(kContractFolder + u'/' + file);
        if (!text.open(QIODevice::ReadOnly)) {
            problems << file + QStringLiteral(": unreadable");
            continue;
        }
        const Introspection contract = parseIntrospection(QString::fromUtf8(text.readAll()));
        // At most one problem is noted per file, the first that applies. The interface name is
        // compared with the file name less its last suffix: com.canonical.dbusmenu.xml must hold
        // com.canonical.dbusmenu, where baseName() would leave just "com".
        if (!contract.error.isEmpty())
            problems << file + QStringLiteral(": ") + contract.error;
        else if (contract.nodeName.isEmpty())
            problems << file + QStringLiteral(": the root node names no object");
        else if (contract.interfaces.keys() != QStringList{QFileInfo(file).completeBaseName()})
            problems << file + QStringLiteral(": holds ") + contract.interfaces.keys().join(u' ');
        // A contract with a problem is kept all the same, so the list of files stays complete; an
        // unreadable file is left out.
        contracts.insert(file, contract);
    }
    return contracts;
}

// The contracts of the files named, merged by the path of their object.
QMap<QString, Introspection> contractsByPath(const QStringList& files) {
    // Problems are dropped here, since BusContractFiles reports them in a test of its own.
    QStringList problems;
    const QMap<QString, Introspection> all = readContracts(problems);
    QMap<QString, Introspection> byPath;
    for (const QString& file : files) {
        // A name that matches no file gives an empty contract with an empty path, which later
        // shows up as a path with nothing served.
        const Introspection& contract = all.value(file);
        Introspection& merged = byPath[contract.nodeName];
        merged.nodeName = contract.nodeName;
        // Adds to what is there, so several files that name the same object together form its
        // contract.
        merged.interfaces.insert(contract.interfaces);
    }
    return byPath;
}

// How the objects that connection serves differ from contracts: every path of its object tree
// that serves an interface of its own is compared with the contract of that path.
QStringList differencesFromContracts(const QString& connection,
                                     const QMap<QString, Introspection>& contracts) {
    QStringList differences;
    QSet<QString> served;
    // The paths still to visit, taken from the front while children are added at the back. The
    // walk starts at the root and not at the contract paths, so that objects no contract names are
    // found too.
    QStringList paths{QStringLiteral("/")};
    while (!paths.isEmpty()) {
        const QString path = paths.takeFirst();
        const QString data = introspect(connection, path);
        const Introspection object = parseIntrospection(data);
        // The children of such a node are unknown and are not visited. Its path is not counted as
        // served either, so a contract for it is reported a second time below.
        if (!object.error.isEmpty()) {
            differences
                << QStringLiteral("%1: unreadable introspection data: %2").arg(path, object.error);
            continue;
        }
        // Children are named relative to their parent. The root already ends in a slash, and
        // adding another would give "//org" instead of "/org".
        for (const QString& child : object.children)
            paths << (path == u'/' ? path : path + u'/') + child;
        // Empty for a path without a contract, so an interface served there counts as a
        // difference.
        const Introspection contract = contracts.value(path);
        const QStringList found = introspectionDifferences(contract, object);
        if (contract.interfaces.isEmpty() && found.isEmpty())
            continue; // a node on the way to the objects
        served.insert(path);
        for (const QString& difference : found)
            differences << path + QStringLiteral(": ") + difference;
    }
    // Catches the contracts whose path the walk did not reach or could not read.
    for (auto it = contracts.cbegin(); it != contracts.cend(); ++it)
        if (!served.contains(it.key()))
            differences << it.key() + QStringLiteral(": nothing served");
    // The order of the walk depends on how the program lists its children; sorting keeps the
    // message the same from run to run.
    differences.sort();
    return differences;
}

TEST(BusContractFiles, EachHoldsOneInterfaceAtItsObject) {
    QStringList problems;
    const QMap<QString, Introspection> contracts = readContracts(problems);
    EXPECT_EQ(lines(problems), "");
    // The exact list makes a contract file that is added or removed fail here until the list is
    // changed, a reminder to name it in the tests below as well.
    EXPECT_EQ(lines(contracts.keys()),
              "com.canonical.dbusmenu.xml\norg.kde.StatusNotifierItem.xml\n"
              "org.perch.Agent1.Diagnostics.xml\norg.perch.AppleEvents1.xml");
}

class BusContract : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so the started program is ended however the test leaves
    // its body.
    void TearDown() override { perch::test::endChild(program); }

    // The connection that owns name, once it owns it; empty when none does within 10 s.
    QString ownerOf(const QString& name) {
        // Stays empty on a timeout. The result of waitFor() is not needed, because callers test
        // the returned name.
        QString owner;
        perch::test::waitFor(
            [&] {
                // Gives the unique name of the owning connection, which is what lets two
                // well-known names be compared for a common owner.
                owner = QDBusConnection::sessionBus().interface()->serviceOwner(name).value();
                return !owner.isEmpty();
            },
            10000);
        return owner;
    }

    QProcess program;
};

TEST_F(BusContract, TheAgentServesTheTrayItemItsMenuTheEventsAndTheDiagnostics) {
    perch::test::BundleTree tree;
    ASSERT_TRUE(perch::test::startAgentProcess(program, tree.makeStandardLayout()));
    // The tray item's name and the agent's own belong to the one connection that serves all four.
    const QString connection =
        ownerOf(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(program.processId()));
    ASSERT_FALSE(connection.isEmpty())
        << "the agent is " << (program.state() == QProcess::Running ? "running" : "gone");
    EXPECT_EQ(ownerOf(perch::test::agentIdentifier()), connection);
    // The diagnostics are served last, once the agent has started.
    ASSERT_TRUE(perch::test::waitFor(
        [&] {
            return introspect(connection, QStringLiteral("/org/perch/Agent"))
                .contains(u"org.perch.Agent1.Diagnostics");
        },
        10000));

    // The four contracts go in together because the whole tree of the connection is compared:
    // leaving one out would report its object as a difference.
    EXPECT_EQ(
        lines(differencesFromContracts(
            connection,
            contractsByPath({"com.canonical.dbusmenu.xml", "org.kde.StatusNotifierItem.xml",
                             "org.perch.Agent1.Diagnostics.xml", "org.perch.AppleEvents1.xml"}))),
        "");
}

TEST_F(BusContract, PerchScanServesTheEvents) {
    const QTemporaryDir folder;
    // setProcessEnvironment() replaces the environment as a whole. Starting from a copy keeps
    // variables such as the address of the session bus, without which the program might not find
    // the bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PERCH_SCAN_LOG"), folder.filePath(QStringLiteral("log")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PERCH_SCAN_APP "/Contents/MacOS/PerchScan"), {});
    ASSERT_TRUE(program.waitForStarted());
    // waitForStarted() says no more than that the process runs; the name appears on the bus later,
    // so ownerOf() has to wait for it.
    const QString connection = ownerOf(QStringLiteral("org.perch.PerchScan"));
    ASSERT_FALSE(connection.isEmpty());

    EXPECT_EQ(lines(differencesFromContracts(connection,
                                             contractsByPath({"org.perch.AppleEvents1.xml"}))),
              "");
}

// The comparison itself: each change a peer would notice is found, names and annotations are not.
TEST(Introspection, FindsEveryChangeAPeerWouldNotice) {
    const QString contract = QStringLiteral(R"(<node name="/a">
  <interface name="org.example.A">
    <method name="Get">
      <arg name="id" type="i" direction="in"/>
      <arg name="names" type="as"/>
      <arg name="value" type="a{sv}" direction="out"/>
    </method>
    <signal name="Changed"><arg name="id" type="i"/></signal>
    <property name="Version" type="u" access="read"/>
  </interface>
  <node name="child"><interface name="org.example.Child"/></node>
</node>)");
    // One edit of the contract text: from is replaced by to, and differs says whether the
    // comparison must notice. what names the case in a failure message.
    struct Case {
        const char* what;
        QString from;
        QString to;
        bool differs;
    };
    // The replacement affects each occurrence of from. "</interface>" occurs twice, so the
    // interface is also added inside the child node, which has no effect because the interfaces of
    // child nodes are not compared. Texts that span lines must match the contract's indentation
    // exactly.
    const Case cases[] = {
        {"an argument's type", R"(type="i" direction="in")", R"(type="u" direction="in")", true},
        {"an argument's direction", R"(name="names" type="as")",
         R"(name="names" type="as" direction="out")", true},
        {"an argument more", R"(<arg name="value")", R"(<arg type="b"/><arg name="value")", true},
        {"a method's name", R"("Get")", R"("GetValue")", true},
        {"a method more", R"(<method name="Get">)", R"(<method name="Unused"/><method name="Get">)",
         true},
        {"a signal's argument", R"(<arg name="id" type="i"/></signal>)",
         R"(<arg name="id" type="x"/></signal>)", true},
        {"a signal less", R"(<signal name="Changed"><arg name="id" type="i"/></signal>)", "", true},
        {"a property's type", R"(type="u" access)", R"(type="i" access)", true},
        {"a property's access", R"(access="read")", R"(access="readwrite")", true},
        {"an interface's name", R"("org.example.A")", R"("org.example.B")", true},
        {"an interface more", "</interface>", R"(</interface><interface name="org.example.C"/>)",
         true},
        {"the standard interfaces", "</interface>",
         R"(</interface><interface name="org.freedesktop.DBus.Properties">
              <method name="Get"/></interface>)",
         false},
        {"argument names", R"(name="id" type="i" direction="in")", R"(type="i" direction="in")",
         false},
        {"annotations", R"(<property name="Version" type="u" access="read"/>)",
         R"(<property name="Version" type="u" access="read">
              <annotation name="org.qtproject.QtDBus.QtTypeName" value="uint"/></property>)",
         false},
        {"the in and out arguments interleaved", R"(<arg name="names" type="as"/>
      <arg name="value" type="a{sv}" direction="out"/>)",
         R"(<arg name="value" type="a{sv}" direction="out"/>
      <arg name="names" type="as"/>)",
         false},
        {"a child node's interfaces", R"("org.example.Child")", R"("org.example.Other")", false},
    };
    const Introspection expected = parseIntrospection(contract);
    ASSERT_TRUE(expected.error.isEmpty());
    // The method, the signal and the property. Were members lost in parsing, the cases that expect
    // no difference could pass without proving anything.
    ASSERT_EQ(expected.interfaces.value(QStringLiteral("org.example.A")).size(), 3);
    EXPECT_EQ(expected.nodeName, QStringLiteral("/a"));
    EXPECT_EQ(expected.children, QStringList{QStringLiteral("child")});
    EXPECT_EQ(lines(introspectionDifferences(expected, expected)), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a from text that no longer occurs would leave the contract unchanged, and
        // the cases that expect no difference would pass untested.
        ASSERT_TRUE(contract.contains(c.from));
        const Introspection served = parseIntrospection(QString(contract).replace(c.from, c.to));
        ASSERT_TRUE(served.error.isEmpty()) << served.error.toStdString();
        // Both directions matter: a change that goes unnoticed fails, and so does a harmless one
        // that is reported.
        EXPECT_EQ(!introspectionDifferences(expected, served).isEmpty(), c.differs)
            << lines(introspectionDifferences(expected, served));
    }
}

TEST(Introspection, UnreadableDataIsSaid) {
    EXPECT_FALSE(
        parseIntrospection(QStringLiteral("<node><interface name=\"a\">")).error.isEmpty());
    // An empty string is what introspect() returns for a failed call, and
    // differencesFromContracts() relies on the error to report it.
    EXPECT_FALSE(parseIntrospection(QString()).error.isEmpty());
}

} // namespace
