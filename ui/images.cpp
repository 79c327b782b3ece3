#include "ui/images.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>

#include "sequence/gadgets.h"

namespace {

const char* const kImageNames[kImageCount] = {
    "led_red.png",  "led_green.png",   "led_white.png",      "led_yellow.png",
    "led_cyan.png", "autorun_add.png", "autorun_remove.png", "copy.png",
    "help.png",     "exit.png",        "shortcut.png",
};

// The resource path of an image; with folder "x2/" or "x4/" that of its
// 32x32 or 64x64 drawing.
QString ImagePath(int image, const char* folder = "") {
    return QStringLiteral(":/images/") + QLatin1StringView(folder) +
           QLatin1StringView(kImageNames[image]);
}

struct ImageStore {
    std::array<QPixmap, kImageCount> pixmaps;
    std::array<QIcon, kImageCount> icons;
    QPixmap none;
    QIcon noIcon;
    int loaded = 0;
};

// Pixmaps must not outlive the application, so the store lives on the heap
// and is dropped by a post routine of the application's destructor.
ImageStore* store = nullptr;

void ReleaseImages() {
    delete store;
    store = nullptr;
}

}  // namespace

int LoadImages() {
    if (store) return store->loaded;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    store = new ImageStore;
    for (int i = 0; i < kImageCount; ++i) {
        if (!store->pixmaps[i].load(ImagePath(i))) continue;
        ++store->loaded;
        store->icons[i].addPixmap(store->pixmaps[i]);
        for (const char* folder : {"x2/", "x4/"}) {
            const QPixmap large(ImagePath(i, folder));
            if (!large.isNull()) store->icons[i].addPixmap(large);
        }
    }
    qAddPostRoutine(ReleaseImages);
    return store->loaded;
}

const QPixmap& ImagePixmap(int image) {
    LoadImages();
    // Without an application there is no pixmap to give; callers never ask then.
    Q_ASSERT(store);
    if (image < 0 || image >= kImageCount) return store->none;
    return store->pixmaps[image];
}

const QIcon& ImageIcon(int image) {
    LoadImages();
    Q_ASSERT(store);
    if (image < 0 || image >= kImageCount) return store->noIcon;
    return store->icons[image];
}

QPixmap ImagePixmapFor(int image, qreal devicePixelRatio) {
    // At 1x the 16x16 image itself, exactly as loaded.
    if (devicePixelRatio <= 1.0) return ImagePixmap(image);
    const QIcon& icon = ImageIcon(image);
    return icon.isNull() ? QPixmap() : icon.pixmap(QSize(16, 16), devicePixelRatio);
}

const char* ThemeIconName(int image) {
    switch (image) {
        case IconAutorunAdd:
            return "list-add";
        case IconAutorunRemove:
            return "list-remove";
        case IconShortcut:
            return "user-desktop";
        case IconCopy:
            return "edit-copy";
        case IconHelp:
            return "help-contents";
        case IconExit:
            return "application-exit";
        default:
            return nullptr;
    }
}

QIcon ButtonIcon(int image) {
    const QIcon& own = ImageIcon(image);
    const char* name = ThemeIconName(image);
    return name ? QIcon::fromTheme(QLatin1StringView(name), own) : own;
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/zorbelfink.png")); }
