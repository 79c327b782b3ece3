// Host names by rule, and the polled lookup that keeps the
// window free while a name service thinks. No name service is asked here.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "probes/address.h"
#include "probes/bounded_call.h"

namespace {

TEST(IsValidHostName, TakesLabelsOfLettersDigitsAndInnerHyphens) {
    struct Case {
        QString text;
        int valid;
    };
    const QString label63(63, u'a');
    // The longest accepted name has 253 characters: three labels of 63, three dots and a last
    // label of 61 make 189 + 3 + 61. One more letter gives 254 and is refused, although that last
    // label is short enough by itself.
    const Case cases[] = {
        {"nas", 1}, {"nas.local", 1}, {"NAS-2.home.arpa", 1}, {"a", 1}, {"1nas", 1},
        {"192.168.0.6x", 1}, {label63, 1}, {label63 + "." + label63 + "." + label63 + "." + QString(61, u'b'), 1},
        {QString(64, u'a'), 0},                                                  // a label too long
        {label63 + "." + label63 + "." + label63 + "." + QString(62, u'b'), 0},  // 254 in all
        {"", 0}, {".nas", 0}, {"nas.", 0}, {"nas..local", 0}, {"-nas", 0}, {"nas-", 0},
        {"nas_local", 0}, {"nas local", 0}, {"nas!", 0}, {QString::fromUtf8("näs"), 0},
        // all-digit last labels are left to the address rules
        {"0.0.0.0", 0}, {"1.2.3", 0}, {"256.1.1.1", 0}, {"1.2.3.4.5", 0}, {"12345", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidHostName(c.text), c.valid) << c.text.toStdString();
}

TEST(PolledLookup, RunsBesideTheCallerAndIsForgottenOnceAnswered) {
    // The lookup sleeps 300 ms so that the poll made straight after the start finds it still at
    // work; that poll must return 0 and leave the text alone.
    const int number = StartPolledLookup([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return QStringLiteral("198.51.100.2");
    });
    ASSERT_GT(number, 0);
    QString text = QStringLiteral("untouched");
    EXPECT_EQ(PollLookup(number, &text), 0);
    EXPECT_EQ(text, QStringLiteral("untouched"));
    int answer = 0;
    // Up to 200 turns of 10 ms give the lookup about two seconds, so one that gives no answer
    // fails the test instead of hanging it.
    for (int i = 0; i < 200 && answer == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answer = PollLookup(number, &text);
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(text, QStringLiteral("198.51.100.2"));
    EXPECT_EQ(PollLookup(number, &text), -1);  // answered, so forgotten
    EXPECT_EQ(PollLookup(number + 1000, &text), -1);
}

TEST(PolledLookup, ADroppedLookupIsNoLongerKnown) {
    const int number = StartPolledLookup([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return QStringLiteral("late");
    });
    ASSERT_GT(number, 0);
    // Dropped while its function still sleeps. The second poll, after a wait longer than that
    // sleep, shows that the late answer does not bring the number back.
    DropLookup(number);
    QString text;
    EXPECT_EQ(PollLookup(number, &text), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its thread ends on its own
    EXPECT_EQ(PollLookup(number, &text), -1);
    EXPECT_TRUE(text.isEmpty());
}

TEST(PolledLookup, HangingLookupsAreCappedAndTheCapIsLiftedWhenTheyEnd) {
    std::vector<int> numbers;
    int refused = -1;
    // The starts follow one another at once while a lookup hangs for 400 ms, so they pile up until
    // one returns 0. The index of the first refusal is kept.
    for (int i = 0; i < 8; ++i) {
        int n = StartPolledLookup([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return QString();
        });
        if (n == 0 && refused < 0) refused = i;
        if (n > 0) numbers.push_back(n);
    }
    EXPECT_GT(refused, 0);  // some started, then no more
    for (int n : numbers) DropLookup(n);
    // The wait outlasts the 400 ms sleeps, so the hanging threads have ended before a new start is
    // tried.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const int again = StartPolledLookup([] { return QString(); });
    EXPECT_GT(again, 0);
    DropLookup(again);
}

}  // namespace
