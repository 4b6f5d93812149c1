// The fixed images of the job pictures, from the agent's resources as the menu takes them.
#include "BundleTree.h"
#include "platform/ui/NamedImage.h"
#include "platform/workspace/ImageFile.h"

#include <QColor>

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(JobImagesTest, EachIsASixteenPixelSquareLegibleOnLightAndDarkMenus) {
    perch::test::BundleTree tree;
    const auto own = perch::test::BundleTree::bundleAt(tree.makeAgent("PerchAgent.app"));
    ASSERT_TRUE(own);
    for (const char* name : {"16pix_device_button_white", "16pix_first_scan_white",
                             "16pix_save_as_file_white", "16pix_attach_to_email_white",
                             "16pix_print_white", "16pix_open_by_app_white", "general_16"}) {
        SCOPED_TRACE(name);
        const auto image = perch::NamedImage::imageNamed(name, &*own);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(16, 16));
        // Read as any outside image is: self-contained, within the limits.
        const QImage drawn = perch::readImageFile(image->path());
        ASSERT_EQ(drawn.size(), QSize(16, 16));
        // Drawn on a light and on a dark menu, enough of it stands out from the background.
        for (const int background : {245, 43}) {
            SCOPED_TRACE(background);
            int standingOut = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor colour = drawn.pixelColor(x, y);
                    const double alpha = colour.alphaF();
                    const double shown = alpha * colour.lightness() + (1 - alpha) * background;
                    standingOut += std::abs(shown - background) > 80;
                }
            }
            EXPECT_GE(standingOut, 24);
        }
    }
}

} // namespace
