#pragma once
// The program's only main window: the LEDs, texts and progress bar of the
// check cycle, and in configuration mode the address editor. It implements
// WindowPort (the events in, configuration mode's writes) and listens to the
// run's events, so the cycle never sees a widget.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <Qt>
#include <array>
#include <memory>

#include "common/settings.h"
#include "sequence/gadgets.h"
#include "sequence/run_events.h"
#include "sequence/window_port.h"
#include "ui/screen_centre.h"
#include "view/event_pump.h"

class QWidget;
class StatusFrame;

constexpr int kGadgetSlots = 33;  // gadget numbers 1..32

class StatusWindow : public WindowPort, public RunListener {
   public:
    // Builds the layout chosen by settings.configMode and, unless the style is
    // StyleHidden or `showWindow` is false (no display), shows it centred on
    // the primary screen. `autorunExists` decides whether LedAutorun shows.
    StatusWindow(const Settings& settings, int autorunExists, bool showWindow = true);
    ~StatusWindow() override;
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    void SetLed(int gadget, int image);
    void SetText(int gadget, const QString& text) override;  // on an LED: its tooltip
    void SetWords(int gadget, const GadgetWords& words) override;
    QString GetText(int gadget) override;
    void SetProgress(int value);
    void SetVisible(int gadget, bool visible) override;
    void HideWindow() override;
    void ShowWindow() override;
    // The pump's Next: a gadget, shortcut or close event, or EventNone when
    // `timeoutMs` has passed.
    WindowEvent WaitEvent(int timeoutMs) override;
    // 1 when the LED shows `image` (for tests; RunEvents keeps the run's record).
    int LedShows(int gadget, int image);

    // The run's events, each on the gadget of its role.
    void LedChanged(const LedChange& change) override;
    void TextChanged(Role role, const QString& text) override;
    void ProgressChanged(int value) override { SetProgress(value); }
    void ProgressWords(const GadgetWords& words) override { SetWords(ProgressWake, words); }
    bool ShowsTexts() const override { return true; }

    // The real widgets, for tests and for code that needs Qt itself.
    QWidget* Window();
    QWidget* GadgetWidget(int gadget);  // nullptr when the layout lacks it
    // Adds a line to a gadget's tooltip, such as a note on a value that was
    // changed; nothing when the layout lacks the gadget.
    void AddToolTipNote(int gadget, const QString& note);
    WindowStyle Style() const { return style_; }

    // Queues an event for WaitEvent; the widgets use it. Main thread only.
    void PostEvent(WindowEvent event) { pump_.Post(event); }

    // Where stop signals and workers' wakes are watched (EndWaitsOn).
    EventPump& Pump() { return pump_; }

   private:
    void CreateGadgets(const Settings& settings);
    void ApplyColours(QColor front, QColor back);
    void Centre();
    void RecentreIfFrameChanged();

    WindowStyle style_ = StyleNormal;
    bool mayShow_ = true;
    QSize centredFrame_;  // outer size the window was last centred for
    EventPump pump_;      // before the widgets, which post to it until they go
    std::unique_ptr<StatusFrame> frame_;
    std::array<QWidget*, kGadgetSlots> gadgets_{};
    std::array<int, kGadgetSlots> images_{};  // image shown per image gadget, -1 none
};

// A note from the parser on a number value, shown in the tooltip of the field
// that holds the value: only retry has one, in the configuration layout.
void ShowNumberNote(StatusWindow& window, const QString& keyword, const QString& note);

// The frame of a style; no style has a minimise or maximise box.
Qt::WindowFlags WindowFlagsForStyle(WindowStyle style);

// The application's default font, made smaller in half points (not below 7)
// only as far as needed for each of `texts` to fit `width` pixels in one line
// of at most `lineHeight`. The fixed layout was drawn for a narrow dialog
// font; wide desktop defaults would otherwise cut the captions.
QFont FittingFont(const QFont& base, const QStringList& texts, int width, int lineHeight);

// A 0xBBGGRR value (red in the low byte) as a colour.
QColor ColourFromBgr(int32_t bgr);
