#pragma once
// The eleven embedded 16x16 images (ui/gadgets.h, enum Image) and the
// program icon. They need a QGuiApplication; they are released when it ends.
#include <QIcon>
#include <QPixmap>

constexpr int kImageCount = 11;

// Loads the images once; later calls do nothing. Returns how many loaded.
int LoadImages();

// Image 0..10, loaded on first use. A failed load or a number out of range
// gives a null pixmap, which leaves the gadget showing it empty.
const QPixmap& ImagePixmap(int image);

// Image 0..10 with its drawings for screens at 2x and 4x scale, from which
// Qt picks by device pixel ratio; null where the 16x16 image failed to load.
const QIcon& ImageIcon(int image);

// A button's image: the desktop icon theme's icon of the same meaning (by its
// freedesktop name) where the theme has one, the embedded image otherwise.
// The LEDs are never themed: their colours are what they say.
QIcon ButtonIcon(int image);

// The freedesktop icon name for image 0..10; nullptr for the LEDs.
const char* ThemeIconName(int image);

// Image 0..10 for a 16x16 gadget on a screen of `devicePixelRatio`.
QPixmap ImagePixmapFor(int image, qreal devicePixelRatio);

// The program's icon (also the desktop launcher's, beside the executable).
QIcon ProgramIcon();
