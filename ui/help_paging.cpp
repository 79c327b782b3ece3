#include "ui/help_paging.h"

#include "common/numbers.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

int CountLines(const QString& text) {
    return static_cast<int>(text.count(kLineBreak)) + 1;
}

int LinesPerPage(int displayHeight) {
    // A display too low for one line still shows one line per page.
    return LargerOf(1, displayHeight / kHelpLinePixels);
}

int PageHeight(int linesPerPage) { return linesPerPage * kHelpPageLinePixels; }

int PageCount(int lineCount, int linesPerPage) {
    return (lineCount - 1) / LargerOf(1, linesPerPage) + 1;
}

HelpPaging ComputePaging(const QString& text, int displayHeight) {
    HelpPaging paging;
    paging.lineCount = CountLines(text);
    paging.linesPerPage = LinesPerPage(displayHeight);
    paging.pageHeight = PageHeight(paging.linesPerPage);
    paging.pageCount = PageCount(paging.lineCount, paging.linesPerPage);
    return paging;
}

HelpGeometry ComputeHelpGeometry(int pageHeight, int neededTextHeight) {
    // The page text is 60 pixels lower than the page; the counter row stands
    // 32 pixels below the text and the client area ends 28 below the row.
    // The text never gets less room than one line, nor less than the font
    // in use needs for a full page.
    HelpGeometry g;
    g.textHeight = LargerOf(LargerOf(pageHeight - 60, kHelpPageLinePixels), neededTextHeight);
    g.clientWidth = kHelpPageWidth + kHelpMargin;
    g.rowY = kHelpMargin + g.textHeight + 32;
    g.clientHeight = g.rowY + 28;
    return g;
}

PageTable BuildPageTable(const QString& text, int linesPerPage) {
    const int perPage = LargerOf(1, linesPerPage);
    PageTable table;
    qsizetype start = 0;
    int linesOnPage = 0;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lineBreak = text.indexOf(kLineBreak, pos);
        const qsizetype lineEnd = lineBreak < 0 ? text.size() : lineBreak;
        ++linesOnPage;
        if (lineBreak < 0 || linesOnPage == perPage) {
            table.append(PageSpan{start, lineEnd - start});
            linesOnPage = 0;
            start = lineEnd + kLineBreak.size();
        }
        if (lineBreak < 0) break;
        pos = lineBreak + kLineBreak.size();
    }
    return table;
}

QString PageText(const QString& text, const PageTable& table, int page) {
    if (page < 1 || page > table.size()) return QString();
    const PageSpan& span = table.at(page - 1);
    return text.mid(span.offset, span.length);
}
