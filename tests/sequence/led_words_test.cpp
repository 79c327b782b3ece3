// What each LED says to a screen reader after a run: the cycle picks the
// words with the colour, and a red LED's tooltip tells why.
#include <gtest/gtest.h>

#include <functional>

#include "sequence/led_words.h"
#include "tests/sequence/cycle_rig.h"
#include "tests/support/qstring_print.h"

namespace {

// One row of the table: how to set up the rig, which LED to read, and the three texts expected on
// it when the run is over. The title becomes part of the test's name, so it must be unique and
// hold just letters, digits and underscores.
struct WordsCase {
    const char* title;
    // Called before Run(), while the fake clock still stands at the run's start tick; a tick set
    // as Now() plus 6000 is therefore 6 s into the run.
    std::function<void(CycleRig&)> arrange;
    Role led;
    const char* name;
    const char* description;
    const char* toolTip;
};

class LedWordsAfterARun : public ::testing::TestWithParam<WordsCase> {};

TEST_P(LedWordsAfterARun, FollowTheColour) {
    const WordsCase& c = GetParam();
    CycleRig r;
    c.arrange(r);
    // Lies well after the latest moment the rows script, the server waking at 6 s and the time-out
    // at 5 s, so those outcomes come first.
    r.window.Push(TickAdd(r.clock.Now(), 20000), EventClose);
    r.Run();
    // Stops the test before the lookup below, as indexing a Qt map with an absent key would insert
    // empty words.
    ASSERT_TRUE(r.seen.words.contains(c.led));
    const GadgetWords& w = r.seen.words[c.led];
    EXPECT_EQ(w.name, QString::fromUtf8(c.name));
    EXPECT_EQ(w.description, QString::fromUtf8(c.description));
    // Must hold for an empty tooltip too: setting the empty text is what clears the reason left by
    // an earlier red.
    EXPECT_TRUE(w.setsToolTip);
    EXPECT_EQ(w.toolTip, QString::fromUtf8(c.toolTip));
}

// The server answers from the first echo on, 3 ms after it is sent; that number returns in the
// expected "answered in 3 ms". Rows about other LEDs use it so that the server does not hold up
// the run.
void AwakeServer(CycleRig& r) {
    r.settings.serverAddress = kServer;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LedWordsAfterARun,
    ::testing::Values(
        WordsCase{"green_server", AwakeServer, RoleServer, "Server 198.51.100.2", "green, answered in 3 ms", ""},
        WordsCase{"white_router", AwakeServer, RoleRouter, "Router", "white, not used", ""},
        WordsCase{"red_router",
                  [](CycleRig& r) {
                      AwakeServer(r);
                      // No host is scripted at this address, so its pings get no answer. The 1.2 s
                      // in the words matches the rig's retryMs of 1200.
                      r.settings.routerAddress = kRouter;
                  },
                  RoleRouter, "Router 198.51.100.1", "red, no answer within 1.2 s", "no answer within 1.2 s"},
        WordsCase{"red_server_no_name",
                  [](CycleRig& r) {
                      r.settings.serverAddress = QStringLiteral("nas.local");
                      // The lookup answers at once, but with no address.
                      r.probes.hostNames["nas.local"] = {QString(), {}, 0};
                  },
                  RoleServer, "Server nas.local", "red, cannot resolve nas.local", "cannot resolve nas.local"},
        WordsCase{"green_server_by_name",
                  [](CycleRig& r) {
                      AwakeServer(r);
                      // Has to follow AwakeServer, which sets serverAddress to the numeric
                      // address; the other way round the name would be lost.
                      r.settings.serverAddress = QStringLiteral("nas.local");
                      r.probes.hostNames["nas.local"] = {kServer, {}, 0};
                  },
                  RoleServer, "Server nas.local 198.51.100.2", "green, answered in 3 ms", ""},
        WordsCase{"yellow_server",
                  [](CycleRig& r) { r.settings.serverAddress = QStringLiteral("nas_local"); }, RoleServer,
                  "Server nas_local", "yellow, 'nas_local' is not an IPv4 address or host name", ""},
        WordsCase{"white_server", [](CycleRig&) {}, RoleServer, "Server",
                  "white, no server given: nothing to wait for", ""},
        WordsCase{"yellow_adapter",
                  [](CycleRig& r) {
                      AwakeServer(r);
                      r.settings.adapterPattern = QStringLiteral("300.*");
                      // The scripted probe does not parse patterns, so the verdict is set here;
                      // the pattern is still needed because the words quote it. Yellow leaves the
                      // tooltip empty, while red repeats its reason there.
                      r.probes.adapterAnswer = AdapterAnswerBadPattern;
                  },
                  RoleAdapter, "Adapter", "yellow, adapter pattern '300.*' is not valid", ""},
        WordsCase{"red_adapter",
                  [](CycleRig& r) {
                      AwakeServer(r);
                      r.settings.adapterPattern = QStringLiteral("10.*.*.*");
                      // Needed because adapterMatches is true by default, which would report this
                      // pattern as matched.
                      r.probes.adapterAnswer = AdapterAnswerNoMatch;
                  },
                  RoleAdapter, "Adapter", "red, no local address matches 10.*.*.*",
                  "no local address matches 10.*.*.*"},
        // A server that wakes late turned red first; green takes the red reason away.
        WordsCase{"green_after_red",
                  [](CycleRig& r) {
                      r.settings.serverAddress = kServer;
                      r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), 6000), 4};
                  },
                  RoleServer, "Server 198.51.100.2", "green, answered in 4 ms", ""},
        WordsCase{"red_server_gives_up",
                  [](CycleRig& r) {
                      r.settings.serverAddress = kServer;
                      // No host is scripted, so the run lasts until this time-out, and the final
                      // words name its 5 s instead of the 1.2 s of a single try.
                      r.settings.timeoutMs = 5000;
                  },
                  RoleServer, "Server 198.51.100.2", "red, no answer after 5 s", "no answer after 5 s"}),
    [](const ::testing::TestParamInfo<WordsCase>& row) { return std::string(row.param.title); });

TEST(LedWords, ServerThatWokeLateWasRedWithAReasonFirst) {
    CycleRig r;
    r.settings.serverAddress = kServer;
    r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), 6000), 4};
    QStringList tips;
    // Replaces the hook the rig installed, so it has to make the rig's probes.Update() call
    // itself. A tooltip is noted only when it differs from the last one, which leaves the sequence
    // of changes however many waits there are.
    r.window.onWait = [&r, &tips] {
        r.probes.Update();
        const QString tip = r.seen.words.value(RoleServer).toolTip;
        if (tips.isEmpty() || tips.last() != tip) tips.append(tip);
    };
    r.Run();
    // Empty before the first try fails, then the red reason, then empty again once the server,
    // awake from 6 s, has answered.
    EXPECT_EQ(tips, (QStringList{"", "no answer within 1.2 s", ""}));
}

// The history LED and the progress bar say what the prediction says; cyan too.
TEST(LedWords, PredictionSpeaksOnTheHistoryLedAndTheBar) {
    const std::pair<PredictionState, const char*> cases[] = {
        {PredictionWarm, "green, on course for a warm start"},
        {PredictionCold, "yellow, slower than a warm start, on course for a cold start"},
        {PredictionLate, "red, slower than a cold start"},
        {PredictionFailed, "cyan, over three minutes: the wake-up has likely failed"},
    };
    for (const auto& [state, description] : cases) {
        CycleRig r;
        r.settings.historyOn = 1;
        // The rig's updatePrediction hook returns this step at every call, so the run sees one
        // fixed prediction.
        r.predicted.steppedTo = state;
        r.Run();
        EXPECT_EQ(r.seen.words[RoleHistory].name, "Wake-time history");
        EXPECT_EQ(r.seen.words[RoleHistory].description, QString::fromUtf8(description)) << state;
        EXPECT_EQ(r.seen.progressWords.name, "wake-up progress");
        // The bar has no LED colour to name, so its text need only be the closing part of the
        // LED's description.
        EXPECT_TRUE(QString::fromUtf8(description).endsWith(r.seen.progressWords.description)) << state;
        EXPECT_FALSE(r.seen.words[RoleHistory].setsToolTip) << "the history LED's tooltip tells file problems";
    }
}

}  // namespace
