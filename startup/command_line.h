#pragma once
// The command line: intake from the program's parameters (or from the stored
// autorun entry), the tokeniser, and the keyword parser that fills Settings.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "common/command_tokens.h"
#include "common/settings.h"

// What the parser needs from the outside world, so that it never opens a
// window itself. main wires a message box (or standard error headless) and
// the help viewer; tests record the calls.
class ParserHooks {
public:
    virtual ~ParserHooks() = default;
    // 0 and the stored entry's data when an autorun entry exists, else non-zero.
    virtual int ReadAutorun(QString* data) = 0;
    // One call per unknown token, as typed (quotes stripped).
    virtual void ReportUnknown(const QString& token) = 0;
    // One call per number value that is no number or out of range (and per
    // port that is none, or `broadcast` without an address), once parsing is
    // done: `note` names the value typed and the value in use, e.g.
    // "retry '4294967596' is out of range; 1200 is used".
    virtual void ReportNumber(const QString& keyword, const QString& note) = 0;
    // Shows the help and returns once it has been closed.
    virtual void ShowHelp() = 0;
};

// Title and text of the unknown-parameter report.
QString UnknownParameterTitle();
QString UnknownParameterText(const QString& token);


// argv[1..argc-1] decoded from the locale's encoding (UTF-8). Call it before
// QApplication is built: that constructor removes the arguments it
// recognises (-platform, -style, -display and more) from argv.
QStringList ProgramParameters(int argc, char** argv);

// Joins the parameters, each without its double quotes, by spaces; an empty
// parameter ends the list. The result is trimmed of spaces.
QString JoinParameters(const QStringList& params);

// The command line held in an autorun entry's data ("quoted program path",
// space, parameters): the text after the closing quote of the path, trimmed,
// plus " gui"; the whole data when it has no such quote.
QString AutorunCommandLine(const QString& data);

// The whole intake: parameters, else the autorun entry, then single quotes
// turned into double quotes and spaces trimmed.
QString TakeCommandLine(const QStringList& params, ParserHooks& hooks);


// Every keyword the parser knows, in lower case, with help's "?" and "/?".
QStringList KeywordNames();

// Intake, keyword parsing and corrections on `s`. s.commandLine is "" afterwards.
// Gives the notes (already told through `hooks`) that make the command line a
// bad one for a script under `status`: a `timeout` that is negative or reads
// as none, a `service` or
// `wakeport` that is no port, a `broadcast` without an address.
QStringList ParseCommandLine(Settings& s, const QStringList& params, ParserHooks& hooks);
