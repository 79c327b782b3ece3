#pragma once

// Start-up, the main sequence and tear-down. Gives the exit code: 0, unless
// the keyword `status` asks for one that tells how the run ended.
int RunProgram(int argc, char** argv);
