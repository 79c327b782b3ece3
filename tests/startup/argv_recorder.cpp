// Stands in for the program in launcher tests: writes its working folder and
// its arguments, each followed by a NUL, to the file named by ZF_ARGV_FILE.
// The file appears by rename, so a reader never sees half of it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* target = std::getenv("ZF_ARGV_FILE");
    if (target == nullptr) return 2;
    std::string out;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    out.append(cwd).push_back('\0');
    for (int i = 1; i < argc; ++i) out.append(argv[i]).push_back('\0');
    const std::string temp = std::string(target) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return 3;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !written) return 4;
    return std::rename(temp.c_str(), target) == 0 ? 0 : 5;
}
