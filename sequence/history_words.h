#pragma once
// The words of the history file's problems; the paths stay as they are, the
// system's words for an errno as it gives them.
#include <QString>

#include "history/file_problem.h"

// "/home/u/plain is not a folder", "cannot lock /x/zorbelfink.his.lock
// (Permission denied)"; "" for FileFine.
QString FileProblemWords(const FileProblem& problem);

// Why a save failed: "not saved: <FileProblemWords>"; "" for FileFine.
QString NotSavedWords(const FileProblem& problem);
