// The headless view answers the cycle's questions as the status window of the
// same run would: the same LEDs exist, start white and show what was set.
#include <gtest/gtest.h>

#include "tests/ui/sample_settings.h"
#include "ui/status_window.h"
#include "view/headless_view.h"

namespace {

TEST(HeadlessParity, LedsAnswerAsTheRunWindows) {
    for (int history : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "historyOn " << history);
        const Settings settings = SampleSettings(0, history);
        StatusWindow window(settings, 0, false);
        HeadlessView view(settings);
        // Every gadget number, with every image, set in turn; then a few
        // images that do not exist, which both ignore.
        int leds = 0;
        for (int gadget = 0; gadget <= kGadgetSlots; ++gadget) {
            for (int image : {int{LedWhite}, int{LedRed}, int{LedGreen}, int{LedYellow}, int{LedCyan}, -1, 11, 99}) {
                window.SetLed(gadget, image);
                view.SetLed(gadget, image);
                for (int asked = LedRed; asked <= IconShortcut; ++asked) {
                    ASSERT_EQ(view.LedShows(gadget, asked), window.LedShows(gadget, asked))
                        << "gadget " << gadget << " set to " << image << ", asked " << asked;
                }
            }
            leds += window.LedShows(gadget, LedCyan);
        }
        EXPECT_EQ(leds, history ? 4 : 3) << "the run layout's LEDs";
    }
}

}  // namespace
