/*
 * Removes or narrows the environment variables through which Qt would load plugins by folder or
 * name. It acts when the kernel marks the process as started with raised rights, or when the
 * caller insists. It must run before Qt starts, since Qt reads these variables then.
 */
#include "startup/secure_environment.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/auxv.h>

namespace {

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* known : names)
        if (name == known) return true;
    return false;
}

}  // namespace

// Keeps the listed entries in their order, with any options after the colon:
// "wayland;mine;xcb:a=1" gives "wayland;xcb:a=1". Names must match exactly, including case.
std::string BuiltInPlatforms(const std::string& value) {
    std::string kept;
    size_t at = 0;
    // With at equal to the size, the last entry is empty and matches no name; end + 1 then ends
    // the loop.
    while (at <= value.size()) {
        size_t end = value.find(';', at);
        if (end == std::string::npos) end = value.size();
        const std::string entry = value.substr(at, end - at);
        const std::string name = entry.substr(0, entry.find(':'));
        if (OneOf(name, {"xcb", "wayland", "wayland-egl", "offscreen", "minimal", "minimalegl", "eglfs", "linuxfb",
                         "vnc", "vkkhrdisplay"})) {
            if (!kept.empty()) kept += ';';
            kept += entry;
        }
        at = end + 1;
    }
    return kept;
}

void LimitQtEnvironment(bool always) {
    if (!always && getauxval(AT_SECURE) == 0) return;
    // Folders to load plugins from, and plugins by name (a theme, an input
    // method, generic plugins, integrations of the platform plugins).
    for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
                             "QT_QPA_GENERIC_PLUGINS", "QT_IM_MODULE", "QT_IM_MODULES", "QT_XCB_GL_INTEGRATION",
                             "QT_QPA_EGLFS_INTEGRATION", "QT_WAYLAND_SHELL_INTEGRATION",
                             "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "QT_WAYLAND_DECORATION"})
        unsetenv(name);
    // Qt's own styles are built in; any other name is a plugin.
    if (const char* style = getenv("QT_STYLE_OVERRIDE");
        style != nullptr && strcasecmp(style, "fusion") != 0 && strcasecmp(style, "windows") != 0)
        unsetenv("QT_STYLE_OVERRIDE");
    if (const char* platform = getenv("QT_QPA_PLATFORM")) {
        const std::string kept = BuiltInPlatforms(platform);
        // An empty list is unset rather than set to "", which leaves the choice of platform open.
        if (kept.empty()) unsetenv("QT_QPA_PLATFORM");
        else setenv("QT_QPA_PLATFORM", kept.c_str(), 1);
    }
}
