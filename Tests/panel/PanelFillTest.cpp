// Filling the version panel from the main application's bundle: texts, fonts, alignment, the
// icon and its fallbacks, with real bundles in a temporary tree.
#include "BundleTree.h"
#include "agent/PerchAppCntlr.h"
#include "agent/VersionPanelSource.h"
#include "panel/VersionPanel.h"
#include "panel/ViewTag.h"
#include "platform/ui/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using perch::Dictionary;
using perch::Value;
using perch::test::BundleTree;

// Stages a main application and an agent in a temporary tree, fills a version panel from them and
// compares the labels, title, fonts and icon with what the case expects. PanelFill does the
// staging and owns the tree, the locator and the panel. The tests then call awakeFromNib(), which
// does the fill, and read the result through view() and text(). Those two go through the window,
// which is made when first asked for, so a check made before the window exists has to come ahead
// of them. Two tables, one for the texts and one for the icon, drive the parameterised tests.
const QString kMainApp = QStringLiteral("Applications/PerchScan.app");
// Has to stay below kMainApp: the locator is given just the agent's bundle, so this place in the
// tree is what leads it to the main application.
const QString kAgentInMainApp =
    QStringLiteral("Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app");
const QString kAgentAlone = QStringLiteral("Elsewhere/PerchAgent.app");
// An image the test puts among the agent's resources, drawn unlike the agent's own icon.
const char kHeldImageName[] = "HeldIcon";

// extra is appended after the two identity entries and replaces nothing, so a case should not pass
// CFBundleExecutable or CFBundleIdentifier again.
Dictionary mainInfo(Dictionary extra) {
    Dictionary info{{"CFBundleExecutable", Value("PerchScan")},
                    {"CFBundleIdentifier", Value("org.example.PerchScan")}};
    info.insert(info.end(), extra.begin(), extra.end());
    return info;
}

// A main application with info (none when nullopt: the agent stands alone) and the localized
// values of its en.lproj/InfoPlist.strings; the agent with agentOverrides, whose helpers fill the
// panel.
class PanelFill {
public:
    // stage() is static and works on the tree passed to it, because it runs while agentPath is
    // being initialised, before the locator and the panel exist.
    PanelFill(const std::optional<Dictionary>& info, const Dictionary& localized = {},
              const Dictionary& agentOverrides = {})
        : agentPath(stage(tree, info, localized, agentOverrides)),
          locator(BundleTree::bundleAt(agentPath)), panel(versionPanelSource(locator)) {}

    // Makes the bundles in tree; answers the agent's path.
    static QString stage(BundleTree& tree, const std::optional<Dictionary>& info,
                         const Dictionary& localized, const Dictionary& agentOverrides) {
        // With nullopt the localized values are not written either, as there is no bundle to hold
        // them, and the agent goes to kAgentAlone.
        if (info) {
            const QString main =
                tree.makeBundle(kMainApp, Value(*info),
                                QStringLiteral(PERCH_CONTRACT_APP "/Contents/MacOS/PerchScan"));
            if (!localized.empty()) {
                QDir().mkpath(main + QStringLiteral("/Contents/Resources/en.lproj"));
                perch::test::writePlist(
                    main + QStringLiteral("/Contents/Resources/en.lproj/InfoPlist.strings"),
                    Value(localized));
            }
        }
        const QString agentPath =
            tree.makeAgent(info ? kAgentInMainApp : kAgentAlone, agentOverrides);
        // Written after makeAgent(), since QFile creates no missing directories. A failed open is
        // not reported here; the icon test notices it when the held image draws as null.
        QFile held(agentPath + QStringLiteral("/Contents/Resources/") +
                   QLatin1String(kHeldImageName) + QStringLiteral(".svg"));
        if (held.open(QIODevice::WriteOnly))
            held.write("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                       "<rect width='8' height='8' fill='#c02020'/></svg>");
        held.close();
        return agentPath;
    }

    QLabel* view(int tag) {
        return qobject_cast<QLabel*>(perch::panel::itemInViewFromTag(&window(), tag));
    }
    // The marker keeps a missing label apart from an empty one, which many cases expect.
    QString text(int tag) { return view(tag) ? view(tag)->text() : QStringLiteral("<no view>"); }

    PerchApp_AboutWindow& window() { return panel.window(); }

    // The order of these members matters: they are initialised from top to bottom, each from the
    // one before, and destroyed in reverse, so the panel goes before its locator and the files go
    // last.
    BundleTree tree;
    QString agentPath;
    perch::agent::MainAppLocator locator;
    perch::panel::VersionPanel panel;
};

struct TextCase {
    const char* name;
    std::optional<Dictionary> info; // nullopt: no main application
    Dictionary localized;
    // An empty expected text still requires the label to exist, because text() answers "<no view>"
    // for a missing one.
    QString expectedName;
    QString expectedVersion;
    QString expectedCopyright;
};

// The prefix carries its own trailing space: "Version " and "2.1.0" join to "Version 2.1.0". Must
// be defined before kTextCases, whose initialisers copy it at start-up.
const Dictionary kFullInfo{{"CFBundleName", Value("PerchScan")},
                           {"QMVersion", Value("Version ")},
                           {"CFBundleShortVersionString", Value("2.1.0")},
                           {"NSHumanReadableCopyright", Value("Copyright 2026 Perch")}};

const TextCase kTextCases[] = {
    {"all values", mainInfo(kFullInfo), {}, "PerchScan", "Version 2.1.0", "Copyright 2026 Perch"},
    {"localized values first",
     mainInfo(kFullInfo),
     {{"CFBundleName", Value("Perch Scan")}, {"QMVersion", Value("Release ")}},
     "Perch Scan",
     "Release 2.1.0",
     "Copyright 2026 Perch"},
    {"version prefix missing: no version text",
     mainInfo(
         {{"CFBundleName", Value("PerchScan")}, {"CFBundleShortVersionString", Value("2.1.0")}}),
     {},
     "PerchScan",
     "",
     ""},
    {"short version missing: the prefix alone",
     mainInfo({{"QMVersion", Value("Version ")}}),
     {},
     "",
     "Version ",
     ""},
    {"values that are no text",
     mainInfo({{"CFBundleName", Value::integer(7)},
               {"QMVersion", Value(true)},
               {"CFBundleShortVersionString", Value("2.1.0")},
               {"NSHumanReadableCopyright", Value(perch::Array{Value("Copyright")})}}),
     {},
     "",
     "",
     ""},
    {"markup shown as it stands",
     mainInfo({{"CFBundleName", Value("<b>Perch</b> &amp; <img src='/x'>")}}),
     {},
     "<b>Perch</b> &amp; <img src='/x'>",
     "",
     ""},
    {"no main application", std::nullopt, {}, "", "", ""},
};

class PanelTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PanelTextTest, FillsTheThreeTexts) {
    const TextCase& c = GetParam();
    SCOPED_TRACE(c.name);
    PanelFill fill(c.info, c.localized);
    fill.panel.awakeFromNib();
    EXPECT_EQ(fill.text(601), c.expectedName);
    EXPECT_EQ(fill.text(602), c.expectedVersion);
    EXPECT_EQ(fill.text(603), c.expectedCopyright);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelTextTest, ::testing::ValuesIn(kTextCases));

// The fill reads what the panel shows; the window, with its fonts and its icon drawn, is made only
// when first needed, and then shows what the fill read even if the bundle changed since.
TEST(PanelFillTest, WindowMadeWhenFirstNeededShowsWhatTheFillRead) {
    PanelFill fill(mainInfo(kFullInfo));
    fill.panel.awakeFromNib();
    // Hiding a panel that has no window yet must not make one, which the next check confirms; that
    // check has to precede text(), which would make it.
    fill.panel.orderOut();
    EXPECT_FALSE(fill.panel.hasWindow());
    // The new Info.plist has neither QMVersion nor a short version, so a second reading would give
    // "Renamed" and an empty version instead of the texts expected below.
    perch::test::writePlist(fill.tree.root() + QLatin1Char('/') + kMainApp +
                                QStringLiteral("/Contents/Info.plist"),
                            Value(mainInfo({{"CFBundleName", Value("Renamed")}})));
    EXPECT_EQ(fill.text(601), QStringLiteral("PerchScan"));
    EXPECT_EQ(fill.text(602), QStringLiteral("Version 2.1.0"));
    EXPECT_TRUE(fill.panel.hasWindow());
    EXPECT_FALSE(fill.window().isVisible());
}

TEST(PanelFillTest, TitledByTheMainApplicationsName) {
    PanelFill named(mainInfo(kFullInfo), {{"CFBundleName", Value("Perch Scan")}});
    named.panel.awakeFromNib();
    const QString format = perch::test::builtAgentText(QStringLiteral("PanelTitle"));
    // A lookup that fails hands back the key, and the title comparison could then pass on the key
    // alone.
    ASSERT_NE(format, QStringLiteral("PanelTitle")) << "missing from the string table";
    EXPECT_EQ(named.window().windowTitle(), perch::formatWithString(format, "Perch Scan"));
    // The comparison above would also hold for a format without a placeholder; this one requires
    // the name itself to be in the title.
    EXPECT_TRUE(named.window().windowTitle().contains(QStringLiteral("Perch Scan")));

    // Without a name: what the menu item that shows it says.
    PanelFill alone(std::nullopt);
    alone.panel.awakeFromNib();
    EXPECT_EQ(alone.window().windowTitle(),
              perch::test::builtAgentText(QStringLiteral("VersionInfo")));
}

TEST(PanelFillTest, DesktopFontsCentred) {
    PanelFill fill(mainInfo(kFullInfo));
    // Makes the window before the fill, so here the fill works on an existing window. Child
    // widgets inherit their parent's font unless given their own, and 31 points of Serif would
    // show up in the comparisons.
    fill.window().setFont(QFont(QStringLiteral("Serif"), 31)); // not to be inherited by the texts
    fill.panel.awakeFromNib();
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    const QFont name = fill.view(601)->font();
    EXPECT_EQ(name.family(), general.family());
    EXPECT_EQ(name.pointSizeF(), general.pointSizeF());
    EXPECT_TRUE(name.bold());
    for (int tag : {602, 603}) {
        const QFont font = fill.view(tag)->font();
        EXPECT_EQ(font.family(), small.family()) << tag;
        // The small texts are never larger than the general font: with 9 and 10 points they get 9,
        // with 12 and 10 they get 10.
        EXPECT_EQ(font.pointSizeF(), std::min(small.pointSizeF(), general.pointSizeF())) << tag;
        EXPECT_FALSE(font.bold()) << tag;
    }
    // The mask drops the vertical flags, which alignment() returns along with the horizontal ones.
    for (int tag : {601, 602, 603})
        EXPECT_EQ(fill.view(tag)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << tag;
}

TEST(PanelFillTest, MissingVersionViewLeavesTheOthersFilled) {
    PanelFill fill(mainInfo(kFullInfo));
    // Deleting the label also takes it out of its parent, so the fill finds nothing under 602 and
    // must carry on with the other views.
    delete fill.view(602);
    fill.panel.awakeFromNib();
    EXPECT_EQ(fill.view(602), nullptr);
    EXPECT_EQ(fill.text(601), QStringLiteral("PerchScan"));
    EXPECT_EQ(fill.text(603), QStringLiteral("Copyright 2026 Perch"));
    EXPECT_FALSE(fill.view(600)->pixmap().isNull());
}

// The controller's panel operations do nothing before the interface loader has given it a panel,
// and act on the panel once given.
TEST(PanelFillTest, ControllerActsOnThePanelItIsGiven) {
    PanelFill fill(mainInfo(kFullInfo));
    // The controller gets a locator of its own for the same agent and is not handed fill.panel,
    // which serves below as a panel that has to stay untouched.
    PerchAppCntlr controller(BundleTree::bundleAt(fill.agentPath));
    controller.awakeFromNib();
    controller.openVersionPanel();
    EXPECT_EQ(fill.text(601), QString());
    EXPECT_FALSE(fill.window().isVisible());

    auto given =
        std::make_unique<perch::panel::VersionPanel>(versionPanelSource(controller.locator()));
    // Taken before the move, after which given is null. The panel itself stays where it is on the
    // heap, so the reference remains good while the controller keeps the panel.
    PerchApp_AboutWindow& window = given->window();
    controller.setVersionPanel(std::move(given));
    // The second call fills the panel now held but does not show it; showing is left to
    // openVersionPanel().
    controller.awakeFromNib();
    ASSERT_NE(window.nameField(), nullptr);
    EXPECT_EQ(window.nameField()->text(), QStringLiteral("PerchScan"));
    EXPECT_FALSE(window.isVisible());
    controller.openVersionPanel();
    EXPECT_TRUE(window.isVisible());
}

// The icon shown, as which of the agent's images it was drawn from.
enum class Shown { HeldImage, AgentIcon, Nothing };

struct IconCase {
    const char* name;
    std::optional<Dictionary> info; // nullopt: no main application
    bool agentHasOwnIcon;
    Shown expected;
};

// Takes a Value and not a string, so that a case can pass an icon name that is no text, such as
// the integer 600.
Dictionary iconInfo(Value iconFile) {
    return mainInfo({{"CFBundleIconFile", std::move(iconFile)}});
}

// The name from the main application is looked up among the agent's images, then comes the agent's
// own icon, then nothing. "HeldIcon" and "HeldIcon.svg" both find HeldIcon.svg, but "HeldIcon.png"
// does not and falls back to the agent's icon.
const IconCase kIconCases[] = {
    {"named image held by the agent", iconInfo(Value(kHeldImageName)), true, Shown::HeldImage},
    {"held image named with its extension", iconInfo(Value(std::string(kHeldImageName) + ".svg")),
     true, Shown::HeldImage},
    {"held image named with another image extension",
     iconInfo(Value(std::string(kHeldImageName) + ".png")), true, Shown::AgentIcon},
    {"name missing", mainInfo({}), true, Shown::AgentIcon},
    {"name empty", iconInfo(Value("")), true, Shown::AgentIcon},
    {"name the agent holds no image of", iconInfo(Value("Nowhere")), true, Shown::AgentIcon},
    {"the main application's own icon file, not among the agent's images",
     iconInfo(Value("PerchScan.svg")), true, Shown::AgentIcon},
    {"name that is no text", iconInfo(Value::integer(600)), true, Shown::AgentIcon},
    {"no main application", std::nullopt, true, Shown::AgentIcon},
    {"held image without an agent icon", iconInfo(Value(kHeldImageName)), false, Shown::HeldImage},
    {"neither image", iconInfo(Value("Nowhere")), false, Shown::Nothing},
    {"no main application and no agent icon", std::nullopt, false, Shown::Nothing},
};

class PanelIconTest : public ::testing::TestWithParam<IconCase> {};

// Draws at the label's minimum size and pixel ratio, because the images are compared pixel by
// pixel and another size would make the same picture differ.
QImage drawn(const QString& path, const QLabel& view) {
    return QIcon(path).pixmap(view.minimumSize(), view.devicePixelRatioF()).toImage();
}

TEST_P(PanelIconTest, ShowsTheExpectedImage) {
    const IconCase& c = GetParam();
    SCOPED_TRACE(c.name);
    Dictionary overrides;
    // Only the Info.plist entry is overridden. PerchAgent.svg stays among the resources, where the
    // reference image below is drawn from it in these cases too.
    if (!c.agentHasOwnIcon)
        overrides.emplace_back("CFBundleIconFile", Value(perch::Null{}));
    PanelFill fill(c.info, {}, overrides);
    fill.panel.awakeFromNib();
    const QLabel* view = fill.view(600);
    ASSERT_NE(view, nullptr);
    const QString resources = fill.agentPath + QStringLiteral("/Contents/Resources/");
    const QImage held =
        drawn(resources + QLatin1String(kHeldImageName) + QStringLiteral(".svg"), *view);
    const QImage agentIcon = drawn(resources + QStringLiteral("PerchAgent.svg"), *view);
    // The comparisons tell the two images apart only if both were drawn and differ; otherwise a
    // wrong icon could pass.
    ASSERT_FALSE(held.isNull());
    ASSERT_FALSE(agentIcon.isNull());
    ASSERT_NE(held, agentIcon);
    // The window's icon is the one the panel shows.
    const QImage windowIcon = fill.window().windowIcon().pixmap(view->minimumSize()).toImage();
    switch (c.expected) {
    case Shown::HeldImage:
        EXPECT_EQ(view->pixmap().toImage(), held);
        EXPECT_EQ(windowIcon, held);
        break;
    case Shown::AgentIcon:
        EXPECT_EQ(view->pixmap().toImage(), agentIcon);
        EXPECT_EQ(windowIcon, agentIcon);
        break;
    case Shown::Nothing:
        EXPECT_TRUE(view->pixmap().isNull());
        // A null icon is not demanded here, since QWidget::windowIcon() falls back to the
        // application's icon when the window has none.
        EXPECT_NE(windowIcon, held);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelIconTest, ::testing::ValuesIn(kIconCases));

} // namespace
