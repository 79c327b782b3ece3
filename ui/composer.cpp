#include "ui/composer.h"

#include <QStringList>

#include "common/host_name.h"
#include "common/ip_address.h"
#include "common/number_text.h"
#include "common/numbers.h"

namespace {

QString AdapterPart(const QString& pattern) {
    if (pattern.size() < 2 || !pattern.contains(QLatin1Char('.'))) return QString();
    QString part = QStringLiteral(" adapter ") + pattern;
    // "192." means the whole 192 network; the adapter check wants the wildcard.
    if (pattern.endsWith(QLatin1Char('.'))) part += QLatin1Char('*');
    return part;
}

bool HasWord(const QString& text, const QString& word) {
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (token.compare(word, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The server checks and packet options, in this fixed order after the
// keywords of the fields; one typed into the other box as well is left to it.
// The password goes in as typed: a launcher needs it.
QString CheckAndPacketPart(const Settings& settings) {
    auto wanted = [&settings](const char* keyword) {
        return !HasWord(settings.otherParameters, QLatin1String(keyword));
    };
    QString part;
    if (settings.verifyMac && wanted("verify")) part += QStringLiteral(" verify");
    if (settings.servicePort > 0 && wanted("service"))
        part += QStringLiteral(" service ") + QString::number(settings.servicePort);
    if (settings.wakePort >= 0 && wanted("wakeport"))
        part += QStringLiteral(" wakeport ") + QString::number(settings.wakePort);
    if (!settings.wakePassword.isEmpty() && wanted("password")) {
        const bool spaced = settings.wakePassword.contains(QLatin1Char(' '));
        part += QStringLiteral(" password ") + (spaced ? u'\'' + settings.wakePassword + u'\'' : settings.wakePassword);
    }
    if (!settings.broadcastAddress.isEmpty() && wanted("broadcast"))
        part += QStringLiteral(" broadcast ") + settings.broadcastAddress;
    return part;
}

void ReadFields(Settings& settings, WindowPort& window) {
    settings.adapterPattern = window.GetText(FieldAdapter);
    settings.routerAddress = window.GetText(FieldRouter);
    settings.macAddress = window.GetText(FieldMac);
    settings.serverAddress = window.GetText(FieldServer);
    // Only the setting is bounded; the field keeps what the user typed.
    int32_t retry = ConvertNumber(window.GetText(FieldRetry));
    retry = LargerOf(4 * settings.pingTimeoutMs, retry);
    settings.retryMs = LargerOf(300, retry);
    settings.otherParameters = window.GetText(FieldOther);
    ParseTypedAddresses(settings);
}

void CopyDiscoveredMac(Settings& settings, const CycleState& cycle, WindowPort& window) {
    settings.macAddress = cycle.server.mac.typed;
    ParseTypedAddresses(settings);
    window.SetText(FieldMac, settings.macAddress);
}

void ShowHelpHidingWindow(WindowPort& window, ConfigActions& actions) {
    window.HideWindow();
    actions.ShowHelp();
    window.ShowWindow();
}

// A router or server is composed when it is an address or a host name, as typed.
bool IsTarget(const QString& text) { return ParseIpAddress(text).IsValid() || IsValidHostName(text); }

}  // namespace

QString ComposedLine(const Settings& settings) {
    QString work = AdapterPart(settings.adapterPattern);
    if (IsTarget(settings.routerAddress))
        work += QStringLiteral(" router ") + settings.routerAddress;
    if (IsTarget(settings.serverAddress))
        work += QStringLiteral(" server ") + settings.serverAddress;
    // A short MAC text is composed only when it is a name for /etc/ethers.
    if (settings.macAddress.size() > 16 || IsValidHostName(settings.macAddress))
        work += QStringLiteral(" mac ") + settings.macAddress;
    if (settings.retryMs != 500) work += QStringLiteral(" retry ") + QString::number(settings.retryMs);
    if (settings.lingerMs != -1000)
        work += QStringLiteral(" linger ") + QString::number(settings.lingerMs);
    // The script keywords follow, in this order, and then quick.
    if (settings.timeoutMs != 0) work += QStringLiteral(" timeout ") + QString::number(settings.timeoutMs);
    if (settings.exitStatus) work += QStringLiteral(" status");
    // Typed into the other box as well, it is not written twice.
    if (settings.quickMode && !HasWord(settings.otherParameters, QStringLiteral("quick")))
        work += QStringLiteral(" quick");
    work += CheckAndPacketPart(settings);
    return TrimSpaces(work) + QLatin1Char(' ') + TrimSpaces(settings.otherParameters);
}

void ComposeCommandLine(Settings& settings, WindowPort& window) {
    const QString line = ComposedLine(settings);
    if (line == settings.commandLine) return;
    settings.commandLine = line;
    window.SetText(TextCommandLine, kCommandPrefix + settings.commandLine);
}

void HandleGadgetEvent(int gadget, Settings& settings, CycleState& cycle, WindowPort& window,
                       ConfigActions& actions) {
    switch (gadget) {
    case FieldAdapter:
    case FieldRouter:
    case FieldServer:
    case FieldMac:
    case FieldRetry:
    case FieldOther:
        ReadFields(settings, window);
        break;
    case ButtonCopyMac:
        CopyDiscoveredMac(settings, cycle, window);
        break;
    case ButtonAutorunAdd:
        if (settings.commandLine.isEmpty()) break;
        // The LED follows the button, not the outcome of the write; its words tell the outcome.
        window.SetWords(LedAutorun, ResultLedWords(actions.StoreAutorun(settings.commandLine) == 0
                                                       ? ResultAutorunAdded
                                                       : ResultAutorunNotAdded));
        window.SetVisible(LedAutorun, true);
        break;
    case ButtonAutorunRemove:
        window.SetWords(LedAutorun, ResultLedWords(actions.RemoveAutorun() == 0 ? ResultAutorunRemoved
                                                                                : ResultAutorunNotRemoved));
        window.SetVisible(LedAutorun, false);
        break;
    case ButtonCopyCommandLine:
        actions.CopyToClipboard(kCommandPrefix + settings.commandLine);
        window.SetWords(LedAutorun, ResultLedWords(ResultCopied));
        break;
    case ButtonHelp:
        ShowHelpHidingWindow(window, actions);
        break;
    case ButtonExit:
        cycle.stage = StageQuit;
        break;
    case ButtonShortcut:
        if (IsTarget(settings.serverAddress))
            window.SetWords(LedAutorun, ResultLedWords(actions.CreateShortcut(settings.serverAddress,
                                                                              settings.commandLine) == 0
                                                           ? ResultShortcutMade
                                                           : ResultShortcutNotMade));
        break;
    default:
        break;
    }
}
