#pragma once
// An errno in plain words, for the magic packet, the Wake-on setting and
// listen mode.
#include <QString>

// "network unreachable"; -1: "only part of it went out"; others as the
// system says them, the first letter in lower case.
QString ErrnoWords(int error);
