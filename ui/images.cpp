#include "ui/images.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>

namespace {

const char* const kImagePaths[kImageCount] = {
    ":/images/led_red.png",        ":/images/led_green.png", ":/images/led_white.png",
    ":/images/led_yellow.png",     ":/images/led_cyan.png",  ":/images/autorun_add.png",
    ":/images/autorun_remove.png", ":/images/copy.png",      ":/images/help.png",
    ":/images/exit.png",           ":/images/shortcut.png",
};

struct ImageStore {
    std::array<QPixmap, kImageCount> pixmaps;
    QPixmap none;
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
        if (store->pixmaps[i].load(QString::fromLatin1(kImagePaths[i]))) ++store->loaded;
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

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/zorbelfink.png")); }
