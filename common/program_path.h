#pragma once
#include <QString>

// Full path of the running executable (readlink of /proc/self/exe).
QString ProgramPath();

// The folder part of a path, with its trailing "/" ("" when there is none).
QString FolderOf(const QString& path);
