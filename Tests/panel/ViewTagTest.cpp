// Views found by their tag: the panel's description carries the four tags; the search finds the
// container itself or its nearest descendant.
#include "panel/ViewTag.h"
#include "panel/PerchApp_AboutWindow.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QWidget* tagged(QWidget* parent, const QVariant& tag) {
    auto* view = new QWidget(parent);
    view->setProperty(perch::panel::kTagProperty, tag);
    return view;
}

TEST(ViewTagTest, PanelDescriptionCarriesTheFourViews) {
    PerchApp_AboutWindow panel;
    for (int tag : {600, 601, 602, 603}) {
        auto* view = qobject_cast<QLabel*>(perch::panel::itemInViewFromTag(&panel, tag));
        ASSERT_NE(view, nullptr) << tag;
        EXPECT_NE(view, static_cast<QWidget*>(&panel));
        // Texts from another program's bundle are shown as they stand, never as markup.
        if (tag != 600) {
            EXPECT_EQ(view->textFormat(), Qt::PlainText) << tag;
        }
    }
    EXPECT_EQ(perch::panel::itemInViewFromTag(&panel, 604), nullptr);
}

TEST(ViewTagTest, NoContainerOrNoViewGivesNothing) {
    EXPECT_EQ(perch::panel::itemInViewFromTag(nullptr, 600), nullptr);
    // An object that is no view does not answer, even when it carries the tag.
    QObject notAView;
    notAView.setProperty(perch::panel::kTagProperty, 600);
    EXPECT_EQ(perch::panel::itemInViewFromTag(&notAView, 600), nullptr);
}

TEST(ViewTagTest, ContainerItselfThenNearestDescendant) {
    QWidget root;
    QWidget* branch = new QWidget(&root);
    QWidget* deep = tagged(branch, 7);
    QWidget* shallow = tagged(&root, 7); // added after the branch, but nearer
    EXPECT_EQ(perch::panel::itemInViewFromTag(&root, 7), shallow);
    EXPECT_EQ(perch::panel::itemInViewFromTag(branch, 7), deep);

    root.setProperty(perch::panel::kTagProperty, 7);
    EXPECT_EQ(perch::panel::itemInViewFromTag(&root, 7), &root);

    // Of two at the same depth, the first child.
    QWidget pair;
    QWidget* first = tagged(&pair, -3);
    tagged(&pair, -3);
    EXPECT_EQ(perch::panel::itemInViewFromTag(&pair, -3), first);
}

TEST(ViewTagTest, TagsThatAreNoNumberAreNoMatch) {
    QWidget root;
    tagged(&root, QStringLiteral("six hundred"));
    tagged(&root, QVariant());
    EXPECT_EQ(perch::panel::itemInViewFromTag(&root, 0), nullptr);
    EXPECT_EQ(perch::panel::itemInViewFromTag(&root, 600), nullptr);
}

} // namespace
