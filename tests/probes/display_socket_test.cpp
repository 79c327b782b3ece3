// Whether a display server listens: real sockets on loopback and in a
// temporary folder, never a display of this machine.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "probes/display_socket.h"

namespace {

// A listening socket that goes with the test: a file or an abstract unix
// socket, or a TCP port on 127.0.0.1.
class Listener {
   public:
    ~Listener() {
        if (fd_ >= 0) close(fd_);
    }
    bool Unix(const QByteArray& path, bool abstract) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const int offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.constData(), static_cast<size_t>(path.size()));
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        return fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 4) == 0;
    }
    // A free port above 6000 (the kernel's choice); 0 on failure.
    int Tcp() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

   private:
    int fd_ = -1;
};

// Holds a TCP port on 127.0.0.1 and ::1 bound without listening, so that
// nobody listens there while the test runs: display number port - 6000.
class QuietDisplay {
   public:
    ~QuietDisplay() {
        for (int fd : {v4_, v6_})
            if (fd >= 0) close(fd);
    }
    int Reserve() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            v4_ = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in four{};
            four.sin_family = AF_INET;
            four.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof four;
            if (v4_ < 0 || bind(v4_, reinterpret_cast<sockaddr*>(&four), length) != 0 ||
                getsockname(v4_, reinterpret_cast<sockaddr*>(&four), &length) != 0)
                return -1;
            v6_ = socket(AF_INET6, SOCK_STREAM, 0);
            sockaddr_in6 six{};
            six.sin6_family = AF_INET6;
            six.sin6_addr = in6addr_loopback;
            six.sin6_port = four.sin_port;
            const int port = ntohs(four.sin_port);
            // without IPv6 there is nothing to hold
            if (v6_ < 0 || bind(v6_, reinterpret_cast<sockaddr*>(&six), sizeof six) == 0 || errno != EADDRINUSE) {
                if (port > 6000) return port - 6000;
            }
            close(v4_);
            if (v6_ >= 0) close(v6_);
            v4_ = v6_ = -1;
        }
        return -1;
    }

   private:
    int v4_ = -1, v6_ = -1;
};

struct XCase {
    const char* name;
    const char* display;
    DisplayAnswer answer;
};

class XServer : public testing::Test {
   protected:
    QByteArray Folder() const { return folder_.path().toLocal8Bit(); }
    QTemporaryDir folder_;
};

TEST_F(XServer, ListensOnAnyLocalWayAndOnlyThere) {
    ASSERT_TRUE(folder_.isValid());
    // Display 5 on a socket file, 6 on an abstract socket, `quiet` nowhere.
    Listener file, abstract;
    ASSERT_TRUE(file.Unix(Folder() + "/X5", false));
    ASSERT_TRUE(abstract.Unix(Folder() + "/X6", true));
    QuietDisplay hold;
    const int quiet = hold.Reserve();
    ASSERT_GT(quiet, 0) << "no free loopback port to hold";
    const QByteArray nothing = ":" + QByteArray::number(quiet);
    const XCase cases[] = {
        {"socket file", ":5", DisplayAnswer::Listens},
        {"with a screen", ":5.0", DisplayAnswer::Listens},
        {"unix host", "unix:5", DisplayAnswer::Listens},
        {"abstract socket", ":6", DisplayAnswer::Listens},
        {"nothing there", nothing.constData(), DisplayAnswer::Silent},
        {"no number", ":", DisplayAnswer::Silent},
        {"not a number", ":x", DisplayAnswer::Silent},
        {"no colon", "5", DisplayAnswer::Silent},
        {"empty", "", DisplayAnswer::Silent},
        {"remote host", "nas.local:5", DisplayAnswer::Unknown},
        {"ssh forwarding", "localhost:10.0", DisplayAnswer::Unknown},
        {"protocol", "tcp/nas:5", DisplayAnswer::Unknown},
    };
    for (const XCase& c : cases) {
        EXPECT_EQ(XServerAnswer(c.display, Folder()), c.answer) << c.name << ": '" << c.display << "'";
    }
}

// A server that listens on TCP only is still a server Qt would reach.
TEST_F(XServer, ListensOnLoopbackTcp) {
    ASSERT_TRUE(folder_.isValid());
    Listener tcp;
    const int port = tcp.Tcp();
    ASSERT_GT(port, 6000) << "the kernel gave a port below the X range";
    EXPECT_EQ(XServerAnswer(":" + QByteArray::number(port - 6000), Folder()), DisplayAnswer::Listens);
}

TEST(WaylandServer, ListensInTheRuntimeFolderOrAtAPath) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray dir = runtime.path().toLocal8Bit();
    Listener compositor;
    ASSERT_TRUE(compositor.Unix(dir + "/wayland-3", false));
    EXPECT_EQ(WaylandAnswer("wayland-3", dir), DisplayAnswer::Listens);
    EXPECT_EQ(WaylandAnswer(dir + "/wayland-3", QByteArray()), DisplayAnswer::Listens);
    EXPECT_EQ(WaylandAnswer("wayland-4", dir), DisplayAnswer::Silent);
    EXPECT_EQ(WaylandAnswer("wayland-3", QByteArray()), DisplayAnswer::Silent) << "no runtime folder";
    EXPECT_EQ(WaylandAnswer(QByteArray(), dir), DisplayAnswer::Silent);
}

}  // namespace
