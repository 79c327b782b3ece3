#pragma once
// Paging of the help text: how many lines fit on the primary display, and
// where each page starts. Pure arithmetic on the text, no widgets.
#include <QList>
#include <QString>

constexpr int kHelpLinePixels = 23;   // display pixels per line of the page
constexpr int kHelpPageLinePixels = 17;  // page-height pixels per line
constexpr int kHelpPageWidth = 600;
constexpr int kHelpMargin = 16;

// One page of the text: its first character (0-based) and its length.
struct PageSpan {
    qsizetype offset = 0;
    qsizetype length = 0;
};

using PageTable = QList<PageSpan>;

struct HelpPaging {
    int lineCount = 1;     // CR LF pairs + 1
    int linesPerPage = 1;  // never below 1, however low the display
    int pageHeight = kHelpPageLinePixels;
    int pageCount = 1;
};

// Where the viewer's gadgets go, relative to the client area.
struct HelpGeometry {
    int clientWidth = 0;
    int clientHeight = 0;
    int textHeight = 0;  // the page text gadget
    int rowY = 0;        // the counter and the three buttons
};

int CountLines(const QString& text);
int LinesPerPage(int displayHeight);
int PageHeight(int linesPerPage);
int PageCount(int lineCount, int linesPerPage);
HelpPaging ComputePaging(const QString& text, int displayHeight);
// The page text is pageHeight - 60 high, or more when a full page needs more
// (neededTextHeight) and always at least one line.
HelpGeometry ComputeHelpGeometry(int pageHeight, int neededTextHeight = 0);

// Pages of linesPerPage lines each (the last holds the rest); the CR LF that
// ends a page's last line belongs to no page. Grows with the text.
PageTable BuildPageTable(const QString& text, int linesPerPage);

// The text of page `page` (1-based); "" outside the table.
QString PageText(const QString& text, const PageTable& table, int page);
