// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a session bus of its own, with the accessibility bus and registry the
// screen-reader bridge uses, one of them stopped (or gone) before the start: the window shows
// within a second and the first press takes its usual time, whatever hangs, also where the
// display is slow to take the program on. Where all answer, the program still joins the
// accessibility bus.
#include "support/real_program.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <list>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using real_program::Program;

// The first press takes the click pause (500 ms) and the start animation. A sanitized program
// starts several times slower; its bounds still tell a wait on a bus (for ever, or 25 s a call)
// from none.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 WindowWithin = 6000;
constexpr qint64 FirstPressWithin = 4000;
#else
constexpr qint64 WindowWithin = 1000;
constexpr qint64 FirstPressWithin = 2200;
#endif

// RegistrySlow: stopped, and going on 3 s after the program's start, in the middle of its
// first press.
enum class Hang {
    Nothing,
    SessionBus,
    SessionBusGone,
    Launcher,
    AccessibilityBus,
    Registry,
    RegistrySlow
};
enum class Accessibility { Off, Forced, ScreenReader };

struct Case {
    const char* name;
    Hang hang;
    Accessibility accessibility;
    // The display takes the program's connection only after this long (ms), as a loaded
    // machine's can: the start before the form then takes about the accessibility budget by
    // itself, which a hung accessibility part must not add to.
    int displayHold = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A session bus of the test's own, and on demand the accessibility services its bus starts:
// the bus launcher with its bus, and the registry on that bus. Every process is stopped and
// ended with the fixture.
class PrivateSession {
  public:
    PrivateSession() {
        address_ = QStringLiteral("unix:path=") + runtime_.filePath(QStringLiteral("bus"));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        bus_.setProcessEnvironment(env);
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address"), QStringLiteral("--address=") + address_});
        ready_ = bus_.waitForReadyRead(10000);
    }
    ~PrivateSession() {
        QDBusConnection::disconnectFromBus(QStringLiteral("test-session"));
        QDBusConnection::disconnectFromBus(QStringLiteral("test-a11y"));
        for (const pid_t pid : stopped_) {
            ::kill(pid, SIGCONT);
        }
        for (const pid_t pid : services_) {
            ::kill(pid, SIGKILL);
        }
        bus_.kill();
        bus_.waitForFinished();
    }

    bool ready() const { return ready_; }
    QString address() const { return address_; }
    QString runtime() const { return runtime_.path(); }
    pid_t busPid() const { return static_cast<pid_t>(bus_.processId()); }

    // Starts the launcher and the registry; false if either did not come.
    bool startAccessibility() {
        QDBusConnection session =
            QDBusConnection::connectToBus(address_, QStringLiteral("test-session"));
        QDBusReply<QString> a11yAddress =
            session.call(QDBusMessage::createMethodCall(
                             QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                         QDBus::Block, 20000);
        if (!a11yAddress.isValid()) {
            return false;
        }
        launcher_ = PidOf(session, QStringLiteral("org.a11y.Bus"));
        QDBusConnection a11y =
            QDBusConnection::connectToBus(a11yAddress.value(), QStringLiteral("test-a11y"));
        const QDBusMessage ping =
            a11y.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                     QStringLiteral("/org/a11y/atspi/registry"),
                                                     QStringLiteral("org.freedesktop.DBus.Peer"),
                                                     QStringLiteral("Ping")),
                      QDBus::Block, 20000);
        registry_ = PidOf(a11y, QStringLiteral("org.a11y.atspi.Registry"));
        a11yBus_ = ChildOf(launcher_);
        services_ = {registry_, a11yBus_, launcher_};
        return ping.type() == QDBusMessage::ReplyMessage && launcher_ > 0 && registry_ > 0 &&
               a11yBus_ > 0;
    }

    bool screenReaderOn() {
        QDBusMessage set = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
            << QVariant::fromValue(QDBusVariant(true));
        return QDBusConnection(QStringLiteral("test-session"))
                   .call(set, QDBus::Block, 10000)
                   .type() == QDBusMessage::ReplyMessage;
    }

    // Whether one of the accessibility bus's clients is the process.
    bool onAccessibilityBus(qint64 pid) {
        QDBusConnection a11y(QStringLiteral("test-a11y"));
        const QDBusReply<QStringList> names = a11y.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")));
        for (const QString& name : names.value()) {
            if (name.startsWith(u':') && PidOf(a11y, name) == pid) {
                return true;
            }
        }
        return false;
    }

    void stop(Hang hang) {
        const pid_t pid = hang == Hang::SessionBus         ? busPid()
                          : hang == Hang::Launcher         ? launcher_
                          : hang == Hang::AccessibilityBus ? a11yBus_
                                                           : registry_; // or RegistrySlow
        ::kill(pid, SIGSTOP);
        stopped_.push_back(pid);
    }

    void resume() {
        for (const pid_t pid : stopped_) {
            ::kill(pid, SIGCONT);
        }
    }

    void end() {
        bus_.kill();
        bus_.waitForFinished();
    }

  private:
    static pid_t PidOf(const QDBusConnection& bus, const QString& name) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        ask << name;
        const QDBusReply<uint> pid = bus.call(ask, QDBus::Block, 10000);
        return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
    }
    // The launcher's one child: its bus daemon.
    static pid_t ChildOf(pid_t parent) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
        if (!children.open(QIODevice::ReadOnly)) {
            return 0;
        }
        return static_cast<pid_t>(children.readAll().trimmed().split(' ').first().toInt());
    }

    QTemporaryDir runtime_;
    QProcess bus_;
    QString address_;
    bool ready_ = false;
    pid_t launcher_ = 0;
    pid_t a11yBus_ = 0;
    pid_t registry_ = 0;
    QList<pid_t> services_;
    QList<pid_t> stopped_;
};

// Another name (":N") for the test's X display, whose first connection is held for a while
// before it is passed on to the server; later ones, and everything after, pass at once.
class SlowDisplay {
  public:
    explicit SlowDisplay(std::chrono::milliseconds hold) : hold_(hold) {
        const QByteArray display = qgetenv("DISPLAY");
        server_ = "/tmp/.X11-unix/X" + display.mid(1).split('.').first().toStdString();
        // An abstract socket, which libxcb tries first for ":N": no file to leave behind.
        for (int n = 300; n < 600 && name_.isEmpty(); ++n) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un at{};
            at.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            std::memcpy(at.sun_path + 1, path.data(), path.size());
            const auto size =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (::bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 && ::listen(fd, 8) == 0) {
                listen_ = fd;
                name_ = QStringLiteral(":%1").arg(n);
            } else {
                ::close(fd);
            }
        }
        if (listen_ >= 0) {
            acceptor_ = std::thread([this] { serve(); });
        }
    }
    ~SlowDisplay() {
        stop_ = true;
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        for (const int fd : fds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& pump : pumps_) {
            pump.join();
        }
        for (const int fd : fds_) {
            ::close(fd);
        }
        if (listen_ >= 0) {
            ::close(listen_);
        }
    }
    SlowDisplay(const SlowDisplay&) = delete;
    SlowDisplay& operator=(const SlowDisplay&) = delete;

    // The display name for the program; empty if no socket could be made.
    QString name() const { return name_; }

  private:
    void serve() {
        bool first = true;
        while (!stop_) {
            pollfd ready{listen_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            if (first) {
                first = false;
                std::this_thread::sleep_for(hold_);
            }
            const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un at{};
            at.sun_family = AF_UNIX;
            std::memcpy(at.sun_path, server_.data(), server_.size());
            if (::connect(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
                ::close(server);
                ::close(client);
                continue;
            }
            fds_.push_back(client);
            fds_.push_back(server);
            pumps_.emplace_back([client, server] { Pump(client, server); });
            pumps_.emplace_back([client, server] { Pump(server, client); });
        }
    }
    // Passes on the bytes and the file descriptors sent along with them (the shared-memory
    // segments of the X extension MIT-SHM).
    static void Pump(int from, int to) {
        char buffer[65536];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
        for (;;) {
            iovec data{buffer, sizeof buffer};
            msghdr in{};
            in.msg_iov = &data;
            in.msg_iovlen = 1;
            in.msg_control = control;
            in.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(from, &in, MSG_CMSG_CLOEXEC);
            if (n <= 0) {
                break;
            }
            iovec out{buffer, static_cast<size_t>(n)};
            msghdr pass{};
            pass.msg_iov = &out;
            pass.msg_iovlen = 1;
            if (in.msg_controllen > 0) {
                pass.msg_control = control;
                pass.msg_controllen = in.msg_controllen;
            }
            if (::sendmsg(to, &pass, MSG_NOSIGNAL) != n) {
                break;
            }
            for (cmsghdr* c = CMSG_FIRSTHDR(&in); c != nullptr; c = CMSG_NXTHDR(&in, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                    const auto count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (size_t i = 0; i < count; ++i) {
                        int fd = -1;
                        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                        ::close(fd);
                    }
                }
            }
        }
        ::shutdown(to, SHUT_WR);
    }

    std::chrono::milliseconds hold_;
    std::string server_;
    QString name_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::list<int> fds_;
    std::list<std::thread> pumps_;
};

class HungBus : public ::testing::TestWithParam<Case> {};

TEST_P(HungBus, WindowWithinASecondAndTheFirstPressAtItsPace) {
    const Case c = GetParam();
    for (const char* tool : {"dbus-daemon", "/usr/libexec/at-spi-bus-launcher"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
            !QFile::exists(QString::fromLatin1(tool))) {
            GTEST_SKIP() << tool
                         << " is not installed (Debian packages: dbus-daemon, at-spi2-core)";
        }
    }
    PrivateSession session;
    ASSERT_TRUE(session.ready()) << "no session bus";
    const bool services = c.hang != Hang::SessionBus && c.hang != Hang::SessionBusGone;
    if (services) {
        ASSERT_TRUE(session.startAccessibility()) << "no accessibility bus or registry";
        if (c.accessibility == Accessibility::ScreenReader) {
            ASSERT_TRUE(session.screenReaderOn());
        }
    }
    if (c.hang == Hang::SessionBusGone) {
        session.end();
    } else if (c.hang != Hang::Nothing) {
        session.stop(c.hang);
    }

    std::optional<SlowDisplay> display;
    if (c.displayHold > 0) {
        display.emplace(std::chrono::milliseconds(c.displayHold));
        ASSERT_FALSE(display->name().isEmpty()) << "no socket for the slow display";
    }
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};
    auto env = program.process().processEnvironment();
    if (display) {
        env.insert(QStringLiteral("DISPLAY"), display->name());
    }
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), session.runtime());
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    if (c.accessibility == Accessibility::Forced) {
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    program.process().setProcessEnvironment(env);

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(program.start());
    std::thread resumer;
    if (c.hang == Hang::RegistrySlow) {
        resumer = std::thread([&session] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            session.resume();
        });
    }
    const struct JoinAtExit {
        std::thread& t;
        ~JoinAtExit() {
            if (t.joinable()) {
                t.join();
            }
        }
    } joinResumer{resumer};
    ASSERT_NE(program.waitForWindow(WindowWithin + 4000), 0u) << "no window";
    const qint64 window = clock.elapsed();
    EXPECT_LT(window, WindowWithin);
    QThread::msleep(200);

    clock.restart();
    program.clickStart();
    EXPECT_TRUE(
        program.waitForState([](const game::GameState& s) { return s.AttemptNo == 1; }, 60000));
    const qint64 press = clock.elapsed();
    EXPECT_LT(press, FirstPressWithin);
    std::printf("%s: window after %lld ms, first press done after %lld ms\n", c.name,
                static_cast<long long>(window), static_cast<long long>(press));

    if (c.hang == Hang::Nothing) {
        EXPECT_TRUE(session.onAccessibilityBus(program.process().processId()))
            << "the program is not on the accessibility bus";
    }
    ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(10000));
    EXPECT_EQ(program.process().exitCode(), 0);
    // A bus that is silent is named, gone or answering ones are not.
    const QString said = QString::fromLocal8Bit(program.process().readAllStandardError());
    const bool silent = c.hang != Hang::Nothing && c.hang != Hang::SessionBusGone;
    EXPECT_EQ(said.contains(QStringLiteral("does not answer")), silent) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Buses, HungBus,
    ::testing::Values(
        Case{"Answering", Hang::Nothing, Accessibility::Forced},
        Case{"SessionBusStopped", Hang::SessionBus, Accessibility::Off},
        Case{"SessionBusStoppedForced", Hang::SessionBus, Accessibility::Forced},
        Case{"SessionBusGone", Hang::SessionBusGone, Accessibility::Forced},
        Case{"LauncherStopped", Hang::Launcher, Accessibility::Off},
        Case{"AccessibilityBusStopped", Hang::AccessibilityBus, Accessibility::Off},
        Case{"LauncherStoppedSlowDisplay", Hang::Launcher, Accessibility::Off, 400},
        Case{"RegistryStoppedForcedSlowDisplay", Hang::Registry, Accessibility::Forced, 400},
        Case{"RegistryStoppedForced", Hang::Registry, Accessibility::Forced},
        Case{"RegistryStoppedScreenReader", Hang::Registry, Accessibility::ScreenReader},
        Case{"RegistrySlowScreenReader", Hang::RegistrySlow, Accessibility::ScreenReader}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
