#include "startup/window_module.h"

#include <dlfcn.h>

#include <QFile>

WindowEntry LoadWindowModule(const QString& path, QString* problem) {
    // RTLD_NOW: a module that lacks a symbol of the program fails here, with
    // dlerror's name of it, not in the middle of a run. Loaded after the
    // socket keeper has split off and the privilege is gone (main), like any
    // of Qt's own plugins.
    // A name without a folder would be looked for on the loader's search path.
    if (!path.startsWith(u'/')) {
        *problem = QStringLiteral("no absolute path to the module");
        return nullptr;
    }
    const QByteArray file = QFile::encodeName(path);
    void* module = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        *problem = why != nullptr ? QString::fromLocal8Bit(why) : path;
        return nullptr;
    }
    auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName));
    if (entry == nullptr) {
        *problem = path + QStringLiteral(": no ") + QLatin1String(kWindowEntryName);
        dlclose(module);
    }
    return entry;
}
