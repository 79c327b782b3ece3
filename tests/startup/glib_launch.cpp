// Launches a desktop entry the way a GLib-based desktop does, and waits for
// the started process. Exit 0 when it ran and ended normally.
//   glib_launch <file.desktop>
#include <gio/gdesktopappinfo.h>
#include <sys/wait.h>

#include <cstdio>

namespace {

void KeepPid(GDesktopAppInfo*, GPid pid, gpointer data) {
    *static_cast<GPid*>(data) = pid;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glib_launch <file.desktop>\n");
        return 2;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(argv[1]);
    if (info == nullptr) {
        std::fprintf(stderr, "GLib cannot load %s\n", argv[1]);
        return 3;
    }
    // The same launch path as g_app_info_launch, but it hands back the pid so
    // the child is waited for instead of left to be reaped by init.
    GPid pid = 0;
    GError* error = nullptr;
    const gboolean ok = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, KeepPid, &pid, &error);
    g_object_unref(info);
    if (!ok) {
        std::fprintf(stderr, "launch failed: %s\n", error != nullptr ? error->message : "?");
        g_clear_error(&error);
        return 4;
    }
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return 5;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 6;
}
