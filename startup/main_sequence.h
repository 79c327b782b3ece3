#pragma once

// Start-up, the main sequence and tear-down. Always gives 0.
int RunProgram(int argc, char** argv);
