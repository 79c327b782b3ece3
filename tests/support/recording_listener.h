#pragma once
// A view of a run for the tests: it keeps what the run told per role, in
// order, with the fake tick of each LED and text. LEDs never told show white,
// as in a fresh window. Its log can be the scripted window's, so that one log
// shows the order of the waits and the events.
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "sequence/run_events.h"
#include "tests/support/fake_clock.h"

class RecordingListener : public RunListener {
public:
    RecordingListener() = default;
    explicit RecordingListener(FakeClock& clock) : clock_(&clock) {}

    void LedChanged(const LedChange& change) override {
        leds[change.role] = change.image;
        words[change.role] = change.words;
        ledLog.push_back({change.role, change.image});
        ledTicks.push_back(Now());
        Log(QStringLiteral("led %1 %2").arg(change.role).arg(change.image));
    }
    void TextChanged(Role role, const QString& text) override {
        texts[role] = text;
        textLog.push_back({role, text});
        textTicks.push_back(Now());
        Log(QStringLiteral("text %1 %2").arg(role).arg(text));
    }
    void ProgressChanged(int value) override {
        progress = value;
        progressLog.push_back(value);
        Log(QStringLiteral("progress %1").arg(value));
    }
    void ProgressWords(const GadgetWords& given) override { progressWords = given; }
    void PacketSent(const WakeReport& report) override {
        packets.push_back(report);
        Log(QStringLiteral("packet %1").arg(report.port));
    }
    void ServerAnswered(const ServerAnswer& answer) override {
        answers.push_back(answer);
        Log(QStringLiteral("answered %1 %2").arg(answer.rttMs).arg(answer.mac));
    }
    void GaveUp(const QString& hint) override {
        gaveUp.append(hint);
        Log(QStringLiteral("gave up %1").arg(hint));
    }
    void RunEnded(const RunEnding& ending) override {
        endings.push_back(ending);
        Log(QStringLiteral("ended %1 %2").arg(ending.stage).arg(ending.outcome.bootClass));
    }
    void ProblemTold(const QString& text) override { problems.append(text); }
    bool ShowsTexts() const override { return showsTexts; }

    int LedShows(Role role, int image) const { return leds.value(role, LedWhite) == image ? 1 : 0; }
    int TextCount(Role role) const {
        int count = 0;
        for (const auto& entry : textLog) count += entry.first == role;
        return count;
    }
    void Log(const QString& entry) { log->append(entry); }

    QMap<Role, int> leds;
    QMap<Role, GadgetWords> words;
    QMap<Role, QString> texts;
    std::vector<std::pair<Role, int>> ledLog;
    std::vector<int32_t> ledTicks;  // fake tick of each ledLog entry (0 without a clock)
    std::vector<std::pair<Role, QString>> textLog;
    std::vector<int32_t> textTicks;
    std::vector<int> progressLog;
    int progress = 0;
    GadgetWords progressWords;
    std::vector<WakeReport> packets;
    std::vector<ServerAnswer> answers;
    QStringList gaveUp;
    std::vector<RunEnding> endings;
    QStringList problems;
    bool showsTexts = true;
    QStringList ownLog;
    QStringList* log = &ownLog;

private:
    int32_t Now() const { return clock_ ? clock_->Now() : 0; }
    FakeClock* clock_ = nullptr;
};
