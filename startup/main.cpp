#include "startup/main_sequence.h"

int main(int argc, char** argv) {
    RunProgram(argc, argv);
    return 0;  // every path ends with exit code 0
}
