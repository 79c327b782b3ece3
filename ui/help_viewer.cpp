#include "ui/help_viewer.h"

#include <QCoreApplication>

#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "common/numbers.h"
#include "ui/modal_dialog.h"
#include "ui/screen_centre.h"

namespace {

QFont PageFont() {
    // Asked for by name; fontconfig substitutes a metric-compatible or other
    // monospace face where Courier New is not installed.
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Every page as the page text shows it, with "\n" line breaks.
QStringList ShownPages(const QString& text, const PageTable& table) {
    QStringList pages;
    for (int page = 1; page <= table.size(); ++page) {
        QString shown = PageText(text, table, page);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        pages.append(shown);
    }
    return pages;
}

// The room that the tallest and the widest of `pages` take in `label` set in
// `font`, as the label itself lays them out: it rounds each line up on its own,
// so n lines can need more than the font's n line spacings (DejaVu Sans Mono at
// 9 px: 10 px a line by the metrics, 11 as laid out).
QSize PagesExtent(QLabel* label, const QFont& font, const QStringList& pages) {
    label->setFont(font);
    QSize extent;
    for (const QString& page : pages) {
        label->setText(page);
        extent = extent.expandedTo(label->sizeHint());
    }
    return extent;
}

// The substitute for Courier New can be taller or wider than it (Noto Sans
// Mono at 9 pt needs 17 px a line, so a 46-line page would lose its last
// four lines). Step the size down until every page fits, but not below a
// size still worth reading; the window then grows instead.
QFont FitPageFont(QLabel* label, QFont font, const QStringList& pages, int textHeight) {
    constexpr int kSmallestPixels = 9;
    int pixels = QFontInfo(font).pixelSize();
    while (pixels > kSmallestPixels) {
        const QSize extent = PagesExtent(label, font, pages);
        if (extent.height() <= textHeight && extent.width() <= kHelpPageWidth) break;
        font.setPixelSize(--pixels);
    }
    return font;
}

// Examples can be selected with the mouse and copied. The text never takes
// the focus, so the paging keys keep working after a selection. Made before
// the font is fitted: a selectable label lays its text out on its own.
QLabel* MakePageText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QPushButton* MakeButton(const QString& label, QWidget* parent, int x, int y) {
    auto* button = new QPushButton(label, parent);
    button->setGeometry(x, y, 50, 22);
    // Space must page forward, never press whichever button has the focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

int PrimaryDisplayHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

}  // namespace

HelpWindow::HelpWindow(const QString& title, const QString& text, int displayHeight,
                       QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      text_(text),
      paging_(ComputePaging(text, displayHeight)),
      table_(BuildPageTable(text, paging_.linesPerPage)),
      font_(PageFont()) {
    pageText_ = MakePageText(this);
    const QStringList pages = ShownPages(text_, table_);
    font_ = FitPageFont(pageText_, font_, pages,
                        ComputeHelpGeometry(paging_.pageHeight).textHeight);
    const QSize extent = PagesExtent(pageText_, font_, pages);
    const HelpGeometry geometry = ComputeHelpGeometry(paging_.pageHeight, extent.height());
    setWindowTitle(title);
    setFixedSize(geometry.clientWidth, geometry.clientHeight);
    move(10, 10);
    BuildGadgets(geometry);
    connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    connect(close_, &QPushButton::clicked, this, [this] { accept(); });
    ShowPage(1);
}

void HelpWindow::BuildGadgets(const HelpGeometry& geometry) {
    pageText_->setGeometry(kHelpMargin, kHelpMargin, kHelpPageWidth, geometry.textHeight);

    // Wide enough for the longest counter this text can need ("12/12").
    const QString widest = QStringLiteral("%1/%1").arg(PageCount());
    counter_ = new QLabel(this);
    counter_->setTextFormat(Qt::PlainText);
    counter_->setFont(font_);
    const int counterWidth = LargerOf(32, QFontMetrics(font_).horizontalAdvance(widest) + 2);
    counter_->setGeometry(kHelpMargin, geometry.rowY, counterWidth, 16);

    previous_ = MakeButton(QStringLiteral("<"), this, kHelpPageWidth - 140, geometry.rowY);
    previous_->setAccessibleName(QCoreApplication::translate("HelpViewer", "Previous page"));
    next_ = MakeButton(QStringLiteral(">"), this, kHelpPageWidth - 90, geometry.rowY);
    next_->setAccessibleName(QCoreApplication::translate("HelpViewer", "Next page"));
    close_ = MakeButton(QCoreApplication::translate("HelpViewer", "Ok"), this, kHelpPageWidth - 40, geometry.rowY);
}

void HelpWindow::ShowPage(int page) {
    page_ = KeepInRange(page, 1, PageCount());
    QString shown = PageText(text_, table_, page_);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    pageText_->setText(shown);
    // A selection would otherwise stay over the new page's text.
    pageText_->setSelection(0, 0);
    counter_->setText(QStringLiteral("%1/%2").arg(page_).arg(PageCount()));
    previous_->setEnabled(page_ > 1);
    next_->setEnabled(page_ < PageCount());
}

void HelpWindow::CopySelection() {
    QString selected = pageText_->selectedText();
    if (selected.isEmpty()) return;
    // The label's selection separates lines as paragraphs; a paste wants "\n".
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(selected);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        pageText_->setSelection(0, static_cast<int>(pageText_->text().size()));
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        accept();
        break;
    case Qt::Key_Space:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        ShowPage(page_ + 1);
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        ShowPage(page_ - 1);
        break;
    case Qt::Key_Home:
        ShowPage(1);
        break;
    case Qt::Key_End:
        ShowPage(PageCount());
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

void HelpViewer(const QString& title, const QString& text, const char* block) {
    QString shown = text;
    if (shown.isEmpty() && block) shown = QString::fromLatin1(block);
    HelpWindow window(title, shown, PrimaryDisplayHeight());
    window.show();
    CentreOnPrimaryScreen(&window);
    // The status window hides meanwhile: the keys must come here, where no
    // window manager hands the focus on.
    window.activateWindow();
    ExecUntilStopped(window);
}
