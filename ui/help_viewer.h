#pragma once
// The paged help viewer: a window of its own that shows a long plain text one
// display page at a time and runs its own event loop until it is closed.
#include <QDialog>
#include <QFont>
#include <QString>

#include "ui/help_paging.h"

class QKeyEvent;
class QLabel;
class QPushButton;

class HelpWindow : public QDialog {
public:
    // Builds the window for `text` (CR LF line breaks) paged for a primary
    // display `displayHeight` pixels high; it starts on page 1. Space, Down
    // and PageDown page forward, Up and PageUp back, Home and End go to the
    // first and last page; Enter and Escape close it. The page text can be
    // selected with the mouse (or Ctrl+A) and copied with Ctrl+C.
    HelpWindow(const QString& title, const QString& text, int displayHeight,
               QWidget* parent = nullptr);

    int CurrentPage() const { return page_; }
    int PageCount() const { return static_cast<int>(table_.size()); }
    const HelpPaging& Paging() const { return paging_; }
    QLabel* PageLabel() const { return pageText_; }
    QLabel* CounterLabel() const { return counter_; }
    QPushButton* PreviousButton() const { return previous_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* CloseButton() const { return close_; }

    // Moves to `page`, kept between 1 and the page count, and shows it.
    void ShowPage(int page);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildGadgets(const HelpGeometry& geometry);
    // Puts the selected part of the page on the clipboard; nothing selected
    // leaves the clipboard as it was.
    void CopySelection();

    QString text_;
    HelpPaging paging_;
    PageTable table_;
    QFont font_;
    int page_ = 1;
    QLabel* pageText_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Shows `text`, or when it is empty the 8-bit text of `block` up to its zero
// byte, paged for the primary display; returns when the user closes it.
// Needs a display: headless callers print the text instead.
void HelpViewer(const QString& title, const QString& text, const char* block);
