// Runs a program under the system call filters a systemd unit asks for, the
// way the service manager installs them just before it starts the service:
//   seccomp_launch [--allow name,...] [--families AF_X,...] [--deny-write-execute]
//                  [--restrict-namespaces] [--lock-personality] -- program args...
// --allow: only these system calls (names libseccomp does not know are left
//   out, as systemd leaves them out), the process is killed on any other and
//   on a call of another architecture (SystemCallFilter=,
//   SystemCallArchitectures=native).
// --families: socket(2) of another family fails with EAFNOSUPPORT
//   (RestrictAddressFamilies=; socketpair(2) is not covered, as there).
// --deny-write-execute: no mapping both writable and executable, no mapping
//   made executable later (MemoryDenyWriteExecute=), EPERM.
// --restrict-namespaces: unshare, clone and setns into new namespaces fail
//   with EPERM; clone3, whose flags a filter cannot read, with ENOSYS so that
//   the C library falls back to clone (RestrictNamespaces=yes).
// --lock-personality: personality(2) may only set the current one again.
// The caller has set no_new_privs already (setpriv --no-new-privs).
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> words;
    size_t begin = 0;
    while (begin <= list.size()) {
        const size_t end = std::min(list.find(',', begin), list.size());
        if (end > begin) words.push_back(list.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

int Family(const std::string& name) {
    static const struct { const char* name; int value; } known[] = {
        {"AF_UNIX", AF_UNIX},       {"AF_INET", AF_INET},     {"AF_INET6", AF_INET6},
        {"AF_NETLINK", AF_NETLINK}, {"AF_PACKET", AF_PACKET},
    };
    for (const auto& k : known)
        if (name == k.name) return k.value;
    return -1;
}

bool Check(int rc, const char* what) {
    if (rc == 0) return true;
    std::fprintf(stderr, "seccomp_launch: %s: %s\n", what, std::strerror(-rc));
    return false;
}

constexpr unsigned long kNewNamespaces[] = {CLONE_NEWNS,  CLONE_NEWUTS, CLONE_NEWIPC,   CLONE_NEWUSER,
                                            CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> allow;
    std::set<int> families;
    bool familiesGiven = false, denyWriteExecute = false, restrictNamespaces = false, lockPersonality = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string option = argv[i];
        if ((option == "--allow" || option == "--families") && i + 1 < argc) {
            for (const std::string& word : Split(argv[++i])) {
                if (option == "--allow") {
                    allow.push_back(word);
                } else if (Family(word) >= 0) {
                    families.insert(Family(word));
                } else {
                    std::fprintf(stderr, "seccomp_launch: unknown family %s\n", word.c_str());
                    return 125;
                }
            }
            familiesGiven = familiesGiven || option == "--families";
        } else if (option == "--deny-write-execute") {
            denyWriteExecute = true;
        } else if (option == "--restrict-namespaces") {
            restrictNamespaces = true;
        } else if (option == "--lock-personality") {
            lockPersonality = true;
        } else {
            std::fprintf(stderr, "seccomp_launch: unknown option %s\n", option.c_str());
            return 125;
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "seccomp_launch: no program after --\n");
        return 125;
    }

    scmp_filter_ctx rules = seccomp_init(SCMP_ACT_ALLOW);
    if (rules == nullptr) return 125;
    bool ok = true;
    if (familiesGiven) {
        // Every family number the kernel knows that is not listed, and all above.
        constexpr int kFamilyMax = 64;
        for (int f = 0; f < kFamilyMax && ok; ++f)
            if (families.count(f) == 0)
                ok = Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                                            SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(f))),
                           "socket family rule");
        ok = ok && Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                                          SCMP_A0(SCMP_CMP_GE, kFamilyMax)),
                         "socket family rule");
    }
    if (denyWriteExecute) {
        ok = ok &&
             Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mmap), 1,
                                    SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_WRITE | PROT_EXEC, PROT_WRITE | PROT_EXEC)),
                   "mmap rule") &&
             Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mprotect), 1,
                                    SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)),
                   "mprotect rule") &&
             Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(pkey_mprotect), 1,
                                    SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)),
                   "pkey_mprotect rule") &&
             Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(shmat), 1,
                                    SCMP_A2(SCMP_CMP_MASKED_EQ, SHM_EXEC, SHM_EXEC)),
                   "shmat rule");
    }
    if (restrictNamespaces) {
        for (const unsigned long flag : kNewNamespaces) {
            ok = ok &&
                 Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(unshare), 1,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)),
                       "unshare rule") &&
                 Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)),
                       "clone rule");
        }
        ok = ok && Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(setns), 0), "setns rule") &&
             Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0), "clone3 rule");
    }
    if (lockPersonality) {
        // Even a query (0xffffffff) is refused: only the current one passes.
        const int current = personality(0xffffffff);
        ok = ok && current >= 0 &&
             Check(seccomp_rule_add(rules, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(personality), 1,
                                    SCMP_A0(SCMP_CMP_NE, static_cast<scmp_datum_t>(current))),
                   "personality rule");
    }
    if (!ok) return 125;
    if (!Check(seccomp_load(rules), "loading the rules")) return 125;
    seccomp_release(rules);
    // The allow list last: it does not allow seccomp(2) itself. The kernel
    // takes the strictest answer of all filters, so a call the list lets
    // through can still be refused by the rules above.
    if (!allow.empty()) {
        scmp_filter_ctx list = seccomp_init(SCMP_ACT_KILL_PROCESS);
        if (list == nullptr) return 125;
        seccomp_attr_set(list, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
        for (const std::string& name : allow) {
            const int nr = seccomp_syscall_resolve_name(name.c_str());
            if (nr == __NR_SCMP_ERROR) continue;
            if (!Check(seccomp_rule_add(list, SCMP_ACT_ALLOW, nr, 0), name.c_str())) return 125;
        }
        if (!Check(seccomp_load(list), "loading the allow list")) return 125;
        seccomp_release(list);
    }

    execvp(argv[i + 1], argv + i + 1);
    std::fprintf(stderr, "seccomp_launch: %s: %s\n", argv[i + 1], std::strerror(errno));
    // No exit handlers: a sanitizer's leak check at exit would need calls the filter kills.
    _exit(127);
}
