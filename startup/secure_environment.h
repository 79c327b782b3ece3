#pragma once
// A program with file capabilities that a user runs executes securely
// (AT_SECURE): glibc then ignores LD_* and the like, but Qt still reads where
// to load plugins from. The plugin paths and the variables that name plugins
// go, and QT_QPA_PLATFORM keeps only Qt's own platforms, so that nothing the
// user's environment names is loaded into the program. (The sockets opened
// with the capability are elsewhere anyway: see probes/socket_keeper.h.)
#include <string>

// QT_QPA_PLATFORM with only Qt's own platforms ("xcb", "wayland",
// "offscreen", "minimal", ...), each with its options, in their order; ""
// when none is left.
std::string BuiltInPlatforms(const std::string& value);

// Limits the environment as described; does it only in a secure execution
// unless `always`.
void LimitQtEnvironment(bool always = false);
