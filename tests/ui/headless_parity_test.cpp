// A run without a display keeps its LEDs only in RunEvents: that record must
// answer as the status window of the same run shows them. Both start white,
// and the window shows every colour the run told, on the LED of its role.
#include <gtest/gtest.h>

#include "sequence/led_words.h"
#include "sequence/run_events.h"
#include "tests/ui/sample_settings.h"
#include "ui/status_window.h"

namespace {

TEST(HeadlessParity, TheRunsRecordAnswersAsTheRunWindowShows) {
    const int ledOf[kRoles] = {LedAdapter, LedRouter, LedServer, LedHistory};
    for (int history : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "historyOn " << history);
        const Settings settings = SampleSettings(0, history);
        StatusWindow window(settings, 0, false);
        RunEvents events;
        events.Listen(window);
        const auto agree = [&](const char* when) {
            for (int role = 0; role < kRoles; ++role) {
                // Without the history the layout has no history LED; the cycle never tells one then.
                if (role == RoleHistory && !history) continue;
                for (int asked = LedRed; asked <= IconShortcut; ++asked) {
                    ASSERT_EQ(window.LedShows(ledOf[role], asked), events.Led(Role(role)) == asked ? 1 : 0)
                        << when << ": role " << role << ", asked " << asked;
                }
            }
        };
        agree("fresh");
        for (int role = 0; role < kRoles; ++role) {
            for (int image : {int{LedRed}, int{LedGreen}, int{LedYellow}, int{LedCyan}, int{LedWhite}}) {
                events.ShowLed(Role(role), image, LedWords(QStringLiteral("LED"), image, {}));
                agree("after a change");
            }
        }
        // The last colour told was white: a history LED shows it, a layout without one shows nothing.
        EXPECT_EQ(window.LedShows(LedHistory, LedWhite), history);
    }
}

}  // namespace
