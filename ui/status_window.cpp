#include "ui/status_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QWidget>

#include "common/numbers.h"
#include "common/tick.h"
#include "ui/images.h"
#include "ui/status_layout.h"
#include "view/progress_speech.h"

// The top-level widget. Closing it only reports EventClose: the window lives
// until the program ends, and the cycle decides what a close means.
class StatusFrame : public QWidget {
   public:
    StatusFrame(StatusWindow* owner, Qt::WindowFlags flags)
        : QWidget(nullptr, flags), owner_(owner) {}

   protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        owner_->PostEvent({EventClose, 0});
    }

   private:
    StatusWindow* owner_;
};

namespace {

// A plain top-level widget is a "filler" to a screen reader, which then does
// not announce the window's title when it opens; as a window it is a frame,
// named by its title.
QAccessibleInterface* FrameAccessible(const QString&, QObject* object) {
    if (auto* frame = dynamic_cast<StatusFrame*>(object)) return new QAccessibleWidget(frame, QAccessible::Window);
    return nullptr;
}

// An edit field reports gaining and losing the focus as well as typing.
class GadgetEdit : public QLineEdit {
   public:
    GadgetEdit(StatusWindow* owner, int gadget, QWidget* parent)
        : QLineEdit(parent), owner_(owner), gadget_(gadget) {
        connect(this, &QLineEdit::textEdited, this, [this] { Report(); });
        connect(this, &QLineEdit::editingFinished, this, [this] { Report(); });
    }

   protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        if (ByTheUser(event)) Report();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (ByTheUser(event)) Report();
    }

   private:
    // The focus a field gets when the window is shown or activated is not the
    // user moving between fields; counting it would re-read the fields (and
    // bound the retry time) before anything was typed.
    static bool ByTheUser(const QFocusEvent* event) {
        Qt::FocusReason r = event->reason();
        return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
    }
    void Report() { owner_->PostEvent({EventGadget, gadget_}); }
    StatusWindow* owner_;
    int gadget_;
};

// The wake bar draws every value it is given, but QProgressBar announces
// each value it holds to a screen reader; so the bar holds (and tells) only
// the values ProgressSpeech picks, and paints the latest.
class WakeBar : public QProgressBar {
   public:
    explicit WakeBar(QWidget* parent) : QProgressBar(parent), startMs_(MonotonicClockMs()) {}
    void Show(int value) {
        if (value == shown_) return;
        shown_ = value;
        if (speech_.Tell(value, MonotonicClockMs() - startMs_)) setValue(value);
        update();
    }

   protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        option.progress = shown_;
        painter.drawControl(QStyle::CE_ProgressBar, option);
    }

   private:
    int shown_ = 0;
    ProgressSpeech speech_;
    int64_t startMs_;
};

// Texts arrive with "\r\n" line breaks.
QString DisplayText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QLabel* MakeText(const GadgetSpec& g, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text: host names and typed text must never be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Only the texts with room for more than one line wrap; a caption that does
    // not fit is cut at the right rather than losing its only line.
    label->setWordWrap(g.height > 20);
    label->setText(DisplayText(g.text));
    return label;
}

QPushButton* MakeButton(const GadgetSpec& g, QWidget* parent, StatusWindow* owner) {
    auto* button = new QPushButton(parent);
    if (g.kind == KindImageButton) {
        // The theme's icon, or ours with its drawings for 2x and 4x screens.
        const QIcon icon = ButtonIcon(g.image);
        if (!icon.isNull()) button->setIcon(icon);
        button->setIconSize(QSize(16, 16));
    } else {
        button->setText(g.text);
    }
    const int number = g.gadget;
    QObject::connect(button, &QPushButton::clicked, button, [owner, number] {
        owner->PostEvent({EventGadget, number});
    });
    return button;
}

QWidget* MakeGadget(const GadgetSpec& g, QWidget* parent, StatusWindow* owner) {
    switch (g.kind) {
        case KindImage: {
            auto* label = new QLabel(parent);
            const QPixmap pixmap = ImagePixmapFor(g.image, parent->devicePixelRatioF());
            if (!pixmap.isNull()) label->setPixmap(pixmap);
            return label;
        }
        case KindText:
            return MakeText(g, parent);
        case KindEdit: {
            auto* edit = new GadgetEdit(owner, g.gadget, parent);
            edit->setText(g.text);
            edit->setCursorPosition(0);  // show a long entry from its start
            return edit;
        }
        case KindButton:
        case KindImageButton:
            return MakeButton(g, parent, owner);
        case KindProgress: {
            auto* bar = new WakeBar(parent);
            bar->setRange(0, 1000);
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
    }
    return nullptr;
}

}  // namespace

Qt::WindowFlags WindowFlagsForStyle(WindowStyle style) {
    switch (style) {
        case StyleBorderless:
            return Qt::Window | Qt::FramelessWindowHint;
        case StyleTool:
            // A small caption and nothing else: no system menu, so no close box.
            return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        case StyleHidden:
        case StyleNormal:
            break;
    }
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

QFont FittingFont(const QFont& base, const QStringList& texts, int width, int lineHeight) {
    QFont font = base;
    const double minimum = 7.0;
    for (double size = base.pointSizeF(); size >= minimum; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        bool fits = metrics.height() <= lineHeight;
        for (const QString& text : texts) fits = fits && metrics.horizontalAdvance(text) <= width;
        if (fits) return font;
    }
    return font;
}

QColor ColourFromBgr(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

StatusWindow::StatusWindow(const Settings& settings, int autorunExists, bool showWindow)
    : style_(StyleFromBorder(settings.borderStyle)), mayShow_(showWindow && style_ != StyleHidden) {
    images_.fill(-1);
    static const bool frameSpeaks = (QAccessible::installFactory(FrameAccessible), true);
    Q_UNUSED(frameSpeaks);
    frame_ = std::make_unique<StatusFrame>(this, WindowFlagsForStyle(style_));
    frame_->setWindowTitle(QStringLiteral("Zorbelfink - ") + kProgramVersion +
                           QStringLiteral(" - ") + ProgramNotice());
    frame_->setWindowIcon(ProgramIcon());
    frame_->setFixedSize(kClientWidth, LayoutHeight(settings.configMode));
    // The captions and a full MAC address must fit their 100-pixel boxes.
    // The captions as the layout shows them, in the user's language.
    const auto caption = [](const char* text) { return QCoreApplication::translate("StatusLayout", text); };
    const QStringList fixedTexts = {
        caption("Adapter (local IP)"), caption("Router IP address"), caption("Server IP address"),
        caption("Retry time (msec)"),  caption("Other (see help)"),  QStringLiteral("DD:DD:DD:DD:DD:DD"),
    };
    const QFont font = FittingFont(frame_->font(), fixedTexts, 100, 16);
    if (font != frame_->font()) frame_->setFont(font);
    frame_->move(10, 10);
    Centre();

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), frame_.get());
    QObject::connect(escape, &QShortcut::activated, frame_.get(), [this] {
        PostEvent({EventShortcut, ShortcutEscape});
    });

    CreateGadgets(settings);
    if (settings.configMode) {
        SetVisible(LedAutorun, autorunExists != 0);
        // Hidden, it has nothing to tell: its words say an entry is in place.
        if (!autorunExists) gadgets_[LedAutorun]->setAccessibleDescription(QString());
    } else if (settings.frontColor != -1 && settings.backColor != -1) {
        ApplyColours(ColourFromBgr(settings.frontColor), ColourFromBgr(settings.backColor));
    }
    ShowWindow();
}

StatusWindow::~StatusWindow() {
    // The widgets go first: their last focus events still reach PostEvent.
    frame_.reset();
}

void StatusWindow::CreateGadgets(const Settings& settings) {
    // Creation order is the tab order.
    const QList<GadgetSpec> specs = LayoutGadgets(settings);
    for (const GadgetSpec& g : specs) {
        QWidget* w = MakeGadget(g, frame_.get(), this);
        w->setGeometry(g.x, g.y, g.width, g.height);
        QString tooltip = g.tooltip;
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Outside a dialog a push button takes Enter and Return only when
            // it is auto-default; otherwise only Space would press it.
            button->setAutoDefault(true);
            if (!g.shortcut.isEmpty()) {
                button->setShortcut(g.shortcut);
                tooltip += QStringLiteral(" (") + g.shortcut.toString(QKeySequence::NativeText) + u')';
            }
        }
        if (!tooltip.isEmpty()) w->setToolTip(tooltip);
        if (!g.name.isEmpty()) w->setAccessibleName(g.name);
        if (!g.description.isEmpty()) w->setAccessibleDescription(g.description);
        gadgets_[g.gadget] = w;
        if (g.kind == KindImage) images_[g.gadget] = g.image;
    }
    // A caption is made before its field, so the buddies are linked afterwards.
    for (const GadgetSpec& g : specs) {
        auto* caption = qobject_cast<QLabel*>(gadgets_[g.gadget]);
        if (g.buddy != 0 && caption) caption->setBuddy(gadgets_[g.buddy]);
    }
}

void StatusWindow::ApplyColours(QColor front, QColor back) {
    QPalette window = frame_->palette();
    window.setColor(QPalette::Window, back);
    frame_->setPalette(window);
    frame_->setAutoFillBackground(true);
    for (int gadget = 1; gadget < kGadgetSlots; ++gadget) {
        QWidget* w = gadgets_[gadget];
        if (!w) continue;
        QPalette p = w->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            p.setColor(role, back);
        }
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Highlight}) {
            p.setColor(role, front);
        }
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void StatusWindow::Centre() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    centredFrame_ = frame_->frameGeometry().size();
    frame_->move(CentredOrigin(centredFrame_, screen->geometry()));
}

// The outer frame is known only once the window manager has framed the
// window, so the first shows may need one more move to stay centred.
void StatusWindow::RecentreIfFrameChanged() {
    if (frame_->isVisible() && frame_->frameGeometry().size() != centredFrame_) Centre();
}

void StatusWindow::SetLed(int gadget, int image) {
    if (gadget < 1 || gadget >= kGadgetSlots || images_[gadget] < 0) return;
    if (image < 0 || image >= kImageCount) return;
    images_[gadget] = image;
    auto* led = static_cast<QLabel*>(gadgets_[gadget]);
    led->setPixmap(ImagePixmapFor(image, led->devicePixelRatioF()));
}

int StatusWindow::LedShows(int gadget, int image) {
    if (gadget < 1 || gadget >= kGadgetSlots || images_[gadget] < 0) return 0;
    return images_[gadget] == image ? 1 : 0;
}

namespace {
constexpr int kLedOfRole[kRoles] = {LedAdapter, LedRouter, LedServer, LedHistory};
// The history's text is its LED's tooltip.
constexpr int kTextOfRole[kRoles] = {InfoAdapter, InfoRouter, InfoServer, LedHistory};
}  // namespace

void StatusWindow::LedChanged(const LedChange& change) {
    SetLed(kLedOfRole[change.role], change.image);
    SetWords(kLedOfRole[change.role], change.words);
}

void StatusWindow::TextChanged(Role role, const QString& text) { SetText(kTextOfRole[role], text); }

void StatusWindow::SetText(int gadget, const QString& text) {
    QWidget* w = GadgetWidget(gadget);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(w); label && images_[gadget] < 0) {
        label->setText(DisplayText(text));
    } else if (label) {
        // An LED has no room for words: its text is its tooltip.
        label->setToolTip(text);
    }
}

// Qt announces every name or description it is given, so a screen reader
// tells the new state; the same words again (every pass of a stage) would
// repeat it, so only a change is passed on.
void StatusWindow::SetWords(int gadget, const GadgetWords& words) {
    QWidget* w = GadgetWidget(gadget);
    if (!w) return;
    if (words.setsToolTip && w->toolTip() != words.toolTip) w->setToolTip(words.toolTip);
    if (w->accessibleName() != words.name) w->setAccessibleName(words.name);
    if (w->accessibleDescription() != words.description) w->setAccessibleDescription(words.description);
}

QString StatusWindow::GetText(int gadget) {
    QWidget* w = GadgetWidget(gadget);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w); label && images_[gadget] < 0) return label->text();
    return {};
}

void StatusWindow::AddToolTipNote(int gadget, const QString& note) {
    QWidget* w = GadgetWidget(gadget);
    if (!w) return;
    const QString tip = w->toolTip();
    w->setToolTip(tip.isEmpty() ? note : tip + u'\n' + note);
}

void ShowNumberNote(StatusWindow& window, const QString& keyword, const QString& note) {
    if (keyword == u"retry") window.AddToolTipNote(FieldRetry, note);
    // Keywords without a field of their own are typed into FieldOther.
    if (keyword == u"service" || keyword == u"wakeport" || keyword == u"broadcast")
        window.AddToolTipNote(FieldOther, note);
}

void StatusWindow::SetProgress(int value) {
    if (auto* bar = dynamic_cast<WakeBar*>(GadgetWidget(ProgressWake))) bar->Show(KeepInRange(value, 0, 1000));
}

void StatusWindow::SetVisible(int gadget, bool visible) {
    if (QWidget* w = GadgetWidget(gadget)) w->setVisible(visible);
}

void StatusWindow::HideWindow() { frame_->hide(); }

void StatusWindow::ShowWindow() {
    if (!mayShow_) return;
    frame_->show();
    RecentreIfFrameChanged();
    frame_->activateWindow();
}

WindowEvent StatusWindow::WaitEvent(int timeoutMs) {
    RecentreIfFrameChanged();
    return pump_.Next(timeoutMs);
}

QWidget* StatusWindow::Window() { return frame_.get(); }

QWidget* StatusWindow::GadgetWidget(int gadget) {
    if (gadget < 1 || gadget >= kGadgetSlots) return nullptr;
    return gadgets_[gadget];
}
