#pragma once
// Gadget numbers of the status window, image numbers and window events. These
// are shared by the window, the check cycle and the configuration handlers, so
// they carry no widget types.

enum Gadget {
    LedAdapter = 1,
    LabelAdapter = 2,
    FieldAdapter = 3,
    InfoAdapter = 4,
    LedRouter = 5,
    LabelRouter = 6,
    FieldRouter = 7,
    InfoRouter = 8,
    LedServer = 9,
    LabelServer = 10,
    FieldServer = 11,
    ButtonCopyMac = 12,
    LabelMac = 13,
    FieldMac = 14,
    InfoServer = 15,
    LabelRetry = 16,
    FieldRetry = 17,
    NoteRetry = 18,
    LabelCommandLine = 19,
    TextCommandLine = 20,
    LabelOther = 21,
    FieldOther = 22,
    ProgressWake = 23,
    LedHistory = 24,
    LedAutorun = 25,
    ButtonAutorunAdd = 26,
    ButtonAutorunRemove = 27,
    ButtonCopyCommandLine = 28,
    ButtonHelp = 29,
    ButtonExit = 30,
    ButtonShortcut = 31,
    // Configuration layout only: the way the packet and the pings leave.
    InfoRoute = 32,
};

enum Image {
    LedRed = 0,
    LedGreen = 1,
    LedWhite = 2,
    LedYellow = 3,
    LedCyan = 4,
    IconAutorunAdd = 5,
    IconAutorunRemove = 6,
    IconCopy = 7,
    IconHelp = 8,
    IconExit = 9,
    IconShortcut = 10,
};

enum WindowStyle {
    StyleHidden = 0,
    StyleBorderless = 1,
    StyleTool = 2,
    StyleNormal = 3,
};

enum EventKind {
    EventNone = 0,
    EventGadget = 1,
    EventShortcut = 2,
    EventClose = 3,
};

constexpr int ShortcutEscape = 1;

struct WindowEvent {
    EventKind kind = EventNone;
    int gadget = 0;  // EventGadget: gadget number; EventShortcut: shortcut number
};
