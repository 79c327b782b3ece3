#pragma once
// Network namespaces for tests. One NetnsLab makes them, names each uniquely
// for this process ("zft<pid>_<n><tag>") and removes them when it goes, also
// when a test fails. Namespaces left by a process that crashed are swept
// away by the next lab.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

inline bool RunsAsRoot() { return geteuid() == 0; }

// Runs a shell command quietly; its exit status, or -1.
inline int RunQuiet(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a shell command and gives what it printed.
inline std::string RunOutput(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return text;
    char chunk[512];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
    return text;
}

class NetnsLab {
public:
    NetnsLab() { SweepOrphans(); }
    ~NetnsLab() {
        for (const std::string& name : made_) RunQuiet("ip netns del " + name);
    }
    NetnsLab(const NetnsLab&) = delete;
    NetnsLab& operator=(const NetnsLab&) = delete;

    // Makes a namespace with loopback up; its name, or "" on failure.
    std::string Add(const std::string& tag) {
        static int serial = 0;
        std::string name = Prefix(getpid()) + std::to_string(++serial) + tag;
        if (RunQuiet("ip netns add " + name) != 0) return std::string();
        made_.push_back(name);
        RunQuiet("ip -n " + name + " link set lo up");
        return name;
    }

    // Runs `command` inside namespace `ns`; true when it exits with 0.
    static bool Exec(const std::string& ns, const std::string& command) {
        return RunQuiet("ip netns exec " + ns + " " + command) == 0;
    }
    static bool Ip(const std::string& ns, const std::string& arguments) {
        return RunQuiet("ip -n " + ns + " " + arguments) == 0;
    }
    // A veth pair <link>0 (02:00:00:00:00:01, 198.51.100.1/24, in `client`)
    // and <link>1 (02:5e:10:00:00:02, 198.51.100.2/24, in `server`), up, and
    // no IPv6 on either side: nothing speaks on the link unasked.
    static bool JoinPair(const std::string& client, const std::string& server, const std::string& link) {
        for (const std::string& ns : {client, server})
            if (!Exec(ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1"))
                return false;
        return Ip(client, "link add " + link + "0 address 02:00:00:00:00:01 type veth peer name " + link +
                              "1 address 02:5e:10:00:00:02 netns " + server) &&
               Ip(client, "addr add 198.51.100.1/24 dev " + link + "0") &&
               Ip(server, "addr add 198.51.100.2/24 dev " + link + "1") && Ip(client, "link set " + link + "0 up") &&
               Ip(server, "link set " + link + "1 up");
    }

private:
    static std::string Prefix(pid_t pid) { return "zft" + std::to_string(pid) + "_"; }

    static void SweepOrphans() {
        DIR* folder = opendir("/run/netns");
        if (folder == nullptr) return;
        std::vector<std::string> stale;
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name.rfind("zft", 0) != 0) continue;
            pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + 3));
            if (owner > 0 && owner != getpid() && kill(owner, 0) != 0) stale.push_back(name);
        }
        closedir(folder);
        for (const std::string& name : stale) RunQuiet("ip netns del " + name);
    }

    std::vector<std::string> made_;
};

// Moves the calling thread into a namespace for the object's lifetime.
// Sockets keep the namespace they were made in; threads started meanwhile
// inherit it.
class NetnsEnter {
public:
    explicit NetnsEnter(const std::string& ns) {
        home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        int target = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = home_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
        if (target >= 0) close(target);
    }
    ~NetnsEnter() {
        if (entered_) setns(home_, CLONE_NEWNET);
        if (home_ >= 0) close(home_);
    }
    NetnsEnter(const NetnsEnter&) = delete;
    NetnsEnter& operator=(const NetnsEnter&) = delete;
    bool ok() const { return entered_; }

private:
    int home_ = -1;
    bool entered_ = false;
};

// Removes CAP_NET_RAW from the calling thread only (capabilities are per
// thread on Linux); true on success.
inline bool DropNetRawOnThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~(1u << CAP_NET_RAW);
    data[0].permitted &= ~(1u << CAP_NET_RAW);
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs `work` on a thread of its own inside `ns`, without CAP_NET_RAW, as an
// unprivileged desktop user would; false when that could not be arranged.
inline bool RunUnprivilegedIn(const std::string& ns, const std::function<void()>& work) {
    bool arranged = false;
    std::thread helper([&] {
        NetnsEnter inside(ns);
        if (!inside.ok() || !DropNetRawOnThisThread()) return;
        arranged = true;
        work();
    });
    helper.join();
    return arranged;
}
