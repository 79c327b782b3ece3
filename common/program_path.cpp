/*
 * Finds the running executable through /proc and cuts folders from paths purely as text.
 */
#include "common/program_path.h"

#include <unistd.h>

#include <climits>

QString ProgramPath() {
    char buf[PATH_MAX + 1];
    // readlink writes no terminating zero, so the returned length has to bound the text.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return QString();
    return QString::fromLocal8Bit(buf, static_cast<int>(n));
}

QString FolderOf(const QString& path) {
    int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}
