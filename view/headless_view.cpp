#include "view/headless_view.h"

HeadlessView::HeadlessView(const Settings& settings) {
    images_.fill(-1);
    for (int led : {LedAdapter, LedRouter, LedServer}) images_[led] = LedWhite;
    if (settings.historyOn) images_[LedHistory] = LedWhite;
}

// The same rules as the status window's LEDs: gadgets the layout lacks and
// images that do not exist are ignored.
void HeadlessView::SetLed(int gadget, int image) {
    if (gadget < 1 || gadget >= kSlots || images_[gadget] < 0) return;
    if (image < LedRed || image > IconShortcut) return;
    images_[gadget] = image;
}

int HeadlessView::LedShows(int gadget, int image) {
    if (gadget < 1 || gadget >= kSlots || images_[gadget] < 0) return 0;
    return images_[gadget] == image ? 1 : 0;
}
