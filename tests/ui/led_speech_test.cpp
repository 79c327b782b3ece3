// The LEDs as a screen reader finds them: a walk over the accessibility tree
// of a run window shows each LED's name and description for every colour,
// and a change of words is announced.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

#include "sequence/led_words.h"
#include "sequence/run_events.h"
#include "tests/ui/sample_settings.h"
#include "ui/status_window.h"

namespace {

struct Spoken {
    QString name;
    QString description;
    QAccessible::Role role;
};

// Every node under `face` whose object is `target`, found by walking the tree
// as an assistive tool does rather than asking the widget.
bool Walk(QAccessibleInterface* face, const QObject* target, Spoken* found, int depth = 0) {
    if (!face || depth > 8) return false;
    if (face->object() == target) {
        *found = {face->text(QAccessible::Name), face->text(QAccessible::Description), face->role()};
        return true;
    }
    for (int i = 0; i < face->childCount(); ++i) {
        if (Walk(face->child(i), target, found, depth + 1)) return true;
    }
    return false;
}

Spoken SpokenOf(StatusWindow& window, int gadget) {
    Spoken found{};
    EXPECT_TRUE(Walk(QAccessible::queryAccessibleInterface(window.Window()), window.GadgetWidget(gadget), &found))
        << "gadget " << gadget << " is not in the accessibility tree";
    return found;
}

std::vector<std::pair<const QObject*, QAccessible::Event>> g_events;

void Record(QAccessibleEvent* event) { g_events.emplace_back(event->object(), event->type()); }

// Accessibility is switched on as a screen reader's arrival does (only the
// platform can do that, hence the private header), with the handler catching
// what would go to the bus.
class LedSpeech : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        previous_ = QAccessible::installUpdateHandler(Record);
        platform_ = QGuiApplicationPrivate::platformIntegration()->accessibility();
        ASSERT_NE(platform_, nullptr);
        platform_->setActive(true);
        ASSERT_TRUE(QAccessible::isActive());
    }
    void TearDown() override {
        if (platform_) platform_->setActive(false);
        QAccessible::installUpdateHandler(previous_);
    }
    QPlatformAccessibility* platform_ = nullptr;
    int EventsFor(const QObject* object, QAccessible::Event type) {
        int n = 0;
        for (const auto& [o, t] : g_events) n += o == object && t == type;
        return n;
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

TEST_F(LedSpeech, EveryColourHasANameAndADescription) {
    StatusWindow window(SampleSettings(0, 1), 0);
    // Before the cycle's first word, an LED already says what it is.
    const Spoken fresh = SpokenOf(window, LedRouter);
    EXPECT_EQ(fresh.name, "Router 192.168.0.1");
    EXPECT_EQ(fresh.description, "white, not checked yet");
    EXPECT_EQ(fresh.role, QAccessible::Graphic);

    struct Case {
        int led;
        int image;
        QString subject, detail;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {LedServer, LedGreen, LedSubject(LedServer, "198.51.100.2"), AnsweredWords(3), "Server 198.51.100.2",
         "green, answered in 3 ms"},
        {LedRouter, LedRed, LedSubject(LedRouter, "192.168.0.1"), "no answer", "Router 192.168.0.1",
         "red, no answer"},
        {LedAdapter, LedYellow, LedSubject(LedAdapter, {}), "pattern '300.*' is not valid", "Adapter",
         "yellow, pattern '300.*' is not valid"},
        {LedRouter, LedWhite, LedSubject(LedRouter, {}), {}, "Router", "white, not used"},
    };
    for (const Case& c : cases) {
        window.SetLed(c.led, c.image);
        window.SetWords(c.led, LedWords(c.subject, c.image, c.detail));
        const Spoken said = SpokenOf(window, c.led);
        EXPECT_EQ(said.name, QString::fromUtf8(c.name));
        EXPECT_EQ(said.description, QString::fromUtf8(c.description));
        // Only a red LED keeps its reason in the tooltip.
        EXPECT_EQ(window.GadgetWidget(c.led)->toolTip(), c.image == LedRed ? c.detail : QString()) << c.name;
    }
    RunEvents events;
    events.Listen(window);
    ShowPrediction(events, PredictionFailed);
    const Spoken history = SpokenOf(window, LedHistory);
    EXPECT_EQ(history.name, "Wake-time history");
    EXPECT_EQ(history.description, "cyan, over three minutes: the wake-up has likely failed");
    EXPECT_TRUE(window.LedShows(LedHistory, LedCyan));
    const Spoken bar = SpokenOf(window, ProgressWake);
    EXPECT_EQ(bar.name, "wake-up progress");
    EXPECT_EQ(bar.description, "over three minutes: the wake-up has likely failed");
}

TEST_F(LedSpeech, AChangeIsAnnouncedAndTheSameWordsAreNot) {
    StatusWindow window(SampleSettings(0), 0);
    RunEvents events;
    events.Listen(window);
    const auto showServer = [&events](int image, const QString& subject, const QString& why) {
        events.ShowLed(RoleServer, image, LedWords(subject, image, why));
    };
    QWidget* led = window.GadgetWidget(LedServer);
    g_events.clear();  // the words the window was built with
    const QString subject = LedSubject(LedServer, "192.168.0.6");
    showServer(LedRed, subject, "no answer within 1.2 s");
    EXPECT_EQ(EventsFor(led, QAccessible::DescriptionChanged), 1);
    g_events.clear();
    showServer(LedRed, subject, "no answer within 1.2 s");
    EXPECT_EQ(EventsFor(led, QAccessible::DescriptionChanged), 0) << "nothing new to say";
    showServer(LedGreen, subject, AnsweredWords(2));
    EXPECT_EQ(EventsFor(led, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(EventsFor(led, QAccessible::NameChanged), 0) << "the same server";
    EXPECT_TRUE(led->toolTip().isEmpty()) << "green has no reason to give";
    showServer(LedGreen, LedSubject(LedServer, "nas.local", "192.168.0.6"), AnsweredWords(2));
    EXPECT_EQ(EventsFor(led, QAccessible::NameChanged), 1);
}

// The configuration window's result LED says what the last action did.
TEST_F(LedSpeech, ResultLedSaysWhatTheLastActionDid) {
    StatusWindow window(SampleSettings(1), 1);
    Spoken said = SpokenOf(window, LedAutorun);
    EXPECT_EQ(said.name, "Autorun entry");
    EXPECT_EQ(said.description, "green, an autorun entry is in place");
    g_events.clear();
    window.SetWords(LedAutorun, ResultLedWords(ResultCopied));
    said = SpokenOf(window, LedAutorun);
    EXPECT_EQ(said.description, "green, command line copied to the clipboard");
    EXPECT_EQ(EventsFor(window.GadgetWidget(LedAutorun), QAccessible::DescriptionChanged), 1);
}

// Without an entry the LED is hidden, and its words must not claim one.
TEST_F(LedSpeech, HiddenResultLedClaimsNoEntry) {
    StatusWindow window(SampleSettings(1), 0);
    EXPECT_TRUE(window.GadgetWidget(LedAutorun)->isHidden());
    const Spoken said = SpokenOf(window, LedAutorun);
    EXPECT_EQ(said.description, QString());
    window.SetWords(LedAutorun, ResultLedWords(ResultAutorunAdded));
    EXPECT_EQ(SpokenOf(window, LedAutorun).description,
              "green, autorun entry added: it runs this command line at each login");
}

// A screen reader announces a window by its role and title: a frame named by
// the title, in both layouts; every field says what goes into it.
TEST_F(LedSpeech, TheWindowIsAFrameAndEveryFieldIsDescribed) {
    for (int config : {0, 1}) {
        SCOPED_TRACE(config);
        StatusWindow window(SampleSettings(config), 0);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.Window());
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Window);
        EXPECT_EQ(face->text(QAccessible::Name), window.Window()->windowTitle());
        EXPECT_TRUE(face->text(QAccessible::Name).startsWith("Zorbelfink - "));
        for (int gadget = 1; gadget < kGadgetSlots; ++gadget) {
            if (!qobject_cast<QLineEdit*>(window.GadgetWidget(gadget))) continue;
            const Spoken field = SpokenOf(window, gadget);
            EXPECT_FALSE(field.name.isEmpty()) << gadget;
            EXPECT_FALSE(field.description.isEmpty()) << field.name.toStdString();
        }
    }
}

// The bar moves with every value, but a screen reader hears a value only on
// a 5 % step, after a second, or at an end, not twenty times a second.
TEST_F(LedSpeech, TheWakeBarTellsFewOfItsValues) {
    StatusWindow window(SampleSettings(0, 1), 0);
    auto* bar = qobject_cast<QProgressBar*>(window.GadgetWidget(ProgressWake));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    g_events.clear();
    for (int v = 5; v <= 1000; v += 5) window.SetProgress(v);  // 200 values at once
    const int fast = EventsFor(bar, QAccessible::ValueChanged);
    EXPECT_GE(fast, 19);
    EXPECT_LE(fast, 21);
    // From 0, a step of 0.1 % every 50 ms for 1.2 s: the 0 and one value
    // a second later.
    window.SetProgress(0);
    g_events.clear();
    for (int v = 1; v <= 24; ++v) {
        window.SetProgress(v);
        QTest::qWait(50);
    }
    EXPECT_EQ(EventsFor(bar, QAccessible::ValueChanged), 1);
    // What is not told is still drawn.
    window.SetProgress(500);
    const QImage before = bar->grab().toImage();
    window.SetProgress(520);
    EXPECT_NE(bar->grab().toImage(), before) << "the bar must draw an untold value";
    EXPECT_EQ(SpokenOf(window, ProgressWake).role, QAccessible::ProgressBar);
}

}  // namespace
