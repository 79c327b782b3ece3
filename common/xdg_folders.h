#pragma once
// The XDG base folders, read the same way by the desktop entries and the
// history file.
#include <QString>

// $HOME, or the account's home folder when HOME is unset.
QString HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
QString XdgConfigHome();

// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state.
QString XdgStateHome();
