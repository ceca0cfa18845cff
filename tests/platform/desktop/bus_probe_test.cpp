// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The bus probe against real bus daemons of the test's own: one that answers, one stopped, one
// gone, and names owned by a client that never answers, each on the way the screen-reader
// bridge takes at start-up.
#include "platform/desktop/bus_probe.h"
#include "platform/desktop/session_bus.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using platform::BusProbeRequest;
using platform::BusProbeResult;
using platform::ProbeBuses;
using namespace std::chrono_literals;

constexpr auto Budget = 300ms;

// A bus daemon on a socket in a folder of its own.
class BusDaemon {
  public:
    explicit BusDaemon(const QString& config) {
        address_ = "unix:path=" + dir_.filePath(QStringLiteral("bus")).toStdString();
        process_.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address"),
                        QStringLiteral("--address=") + QString::fromStdString(address_)});
        // It prints its address once it listens.
        ready_ = process_.waitForReadyRead(10000);
    }
    ~BusDaemon() {
        resume();
        process_.kill();
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }
    const std::string& address() const { return address_; }
    void stop() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
    void resume() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
        }
    }
    // Gone, its socket file left behind: a connection is refused.
    void end() {
        process_.kill();
        process_.waitForFinished();
    }

  private:
    QTemporaryDir dir_;
    QProcess process_;
    std::string address_;
    bool ready_ = false;
};

// A client of the bus that owns a name and answers calls to it only after a delay (a service on
// a machine too loaded to run it at once), or, without one, never (a service that hangs).
class NameOwner {
  public:
    NameOwner(const std::string& address, const char* name,
              std::optional<std::chrono::milliseconds> delay = std::nullopt) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            DBusError error;
            dbus_error_init(&error);
            DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
            if (c == nullptr || !dbus_bus_register(c, &error) ||
                dbus_bus_request_name(c, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                    DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
                ::_exit(1);
            }
            (void)!::write(ready[1], "y", 1);
            while (!delay) {
                ::pause();
            }
            while (dbus_connection_read_write(c, -1)) {
                while (DBusMessage* call = dbus_connection_pop_message(c)) {
                    if (dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
                        std::this_thread::sleep_for(*delay);
                        DBusMessage* reply = dbus_message_new_method_return(call);
                        dbus_connection_send(c, reply, nullptr);
                        dbus_connection_flush(c);
                        dbus_message_unref(reply);
                    }
                    dbus_message_unref(call);
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        owns_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~NameOwner() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool owns() const { return owns_; }

  private:
    pid_t pid_ = -1;
    bool owns_ = false;
};

QString SessionConfig() {
    return QStringLiteral("/usr/share/dbus-1/session.conf");
}

struct Outcome {
    BusProbeResult result;
    qint64 ms = 0;
};

Outcome Probe(const BusProbeRequest& request) {
    QElapsedTimer clock;
    clock.start();
    Outcome o{ProbeBuses(request, Budget), 0};
    o.ms = clock.elapsed();
    return o;
}

class BusProbe : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
            !QFile::exists(SessionConfig())) {
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package: dbus-daemon)";
        }
    }
};

// A stalling step is given up once the budget is spent, not later; the others do not wait at
// all. The slack allows for a loaded machine.
constexpr qint64 Slack = 150;

TEST_F(BusProbe, AnsweringSessionBusWithoutAccessibilityServiceStaysOn) {
    BusDaemon session(SessionConfig());
    ASSERT_TRUE(session.ready());
    const Outcome o = Probe({session.address(), "", true});
    EXPECT_FALSE(o.result.sessionStalls);
    EXPECT_FALSE(o.result.accessibilityStalls);
    EXPECT_EQ(o.result.silentStep, "");
    EXPECT_LT(o.ms, Slack);
}

TEST_F(BusProbe, StoppedSessionBusIsSilentOnceTheBudgetIsSpent) {
    BusDaemon session(SessionConfig());
    ASSERT_TRUE(session.ready());
    session.stop();
    const Outcome o = Probe({session.address(), "", false});
    EXPECT_TRUE(o.result.sessionStalls);
    EXPECT_EQ(o.result.silentStep, "the session bus");
    EXPECT_GE(o.ms, 300);
    EXPECT_LT(o.ms, 300 + Slack);
}

// Gone is not silent: the bridge is refused as quickly, and needs no help.
TEST_F(BusProbe, GoneSessionBusIsRefusedAtOnce) {
    BusDaemon session(SessionConfig());
    ASSERT_TRUE(session.ready());
    session.end();
    for (const std::string& address :
         {session.address(), std::string("unix:path=/nonexistent/bus"), std::string("disabled:")}) {
        const Outcome o = Probe({address, "", true});
        EXPECT_FALSE(o.result.sessionStalls) << address;
        EXPECT_FALSE(o.result.accessibilityStalls) << address;
        EXPECT_LT(o.ms, Slack) << address;
    }
}

TEST_F(BusProbe, SilentAccessibilityServiceSwitchesAccessibilityOff) {
    BusDaemon session(SessionConfig());
    ASSERT_TRUE(session.ready());
    NameOwner launcher(session.address(), "org.a11y.Bus");
    ASSERT_TRUE(launcher.owns());
    // Whether or not accessibility is forced: the bridge waits on the service either way.
    for (const bool forced : {false, true}) {
        const Outcome o = Probe({session.address(), "", forced});
        EXPECT_FALSE(o.result.sessionStalls) << forced;
        EXPECT_TRUE(o.result.accessibilityStalls) << forced;
        EXPECT_EQ(o.result.silentStep, "the accessibility service") << forced;
        EXPECT_LT(o.ms, 300 + Slack) << forced;
    }
}

// An accessibility bus from the environment: the session bus is not asked at all, and the
// bridge's registry is asked on that bus.
TEST_F(BusProbe, AccessibilityBusFromTheEnvironment) {
    BusDaemon session(SessionConfig());
    BusDaemon a11y(SessionConfig());
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(a11y.ready());
    session.stop(); // never reached

    // No registry on that bus: an error at once, which the bridge takes as quickly.
    Outcome o = Probe({session.address(), a11y.address(), false});
    EXPECT_FALSE(o.result.sessionStalls);
    EXPECT_FALSE(o.result.accessibilityStalls);
    EXPECT_LT(o.ms, Slack);

    {
        NameOwner registry(a11y.address(), "org.a11y.atspi.Registry");
        ASSERT_TRUE(registry.owns());
        o = Probe({session.address(), a11y.address(), false});
        EXPECT_FALSE(o.result.sessionStalls);
        EXPECT_TRUE(o.result.accessibilityStalls);
        EXPECT_EQ(o.result.silentStep, "the accessibility registry");
        EXPECT_LT(o.ms, 300 + Slack);
    }

    a11y.stop();
    o = Probe({session.address(), a11y.address(), false});
    EXPECT_FALSE(o.result.sessionStalls);
    EXPECT_TRUE(o.result.accessibilityStalls);
    EXPECT_EQ(o.result.silentStep, "the accessibility bus");
    EXPECT_LT(o.ms, 300 + Slack);
}

// A registry that answers, only slowly, keeps the screen reader where the accessibility steps
// have the longer budget, and loses it where they share the session bus's short one.
TEST_F(BusProbe, SlowRegistryKeepsAccessibilityWithinItsLongerBudget) {
    BusDaemon session(SessionConfig());
    BusDaemon a11y(SessionConfig());
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(a11y.ready());
    NameOwner registry(a11y.address(), "org.a11y.atspi.Registry", 350ms);
    ASSERT_TRUE(registry.owns());
    const BusProbeRequest request{session.address(), a11y.address(), false};

    const BusProbeResult shared = ProbeBuses(request, 200ms);
    EXPECT_TRUE(shared.accessibilityStalls);
    EXPECT_EQ(shared.silentStep, "the accessibility registry");

    QElapsedTimer clock;
    clock.start();
    const BusProbeResult longer = ProbeBuses(request, 200ms, 900ms);
    EXPECT_FALSE(longer.sessionStalls);
    EXPECT_FALSE(longer.accessibilityStalls) << longer.silentStep;
    EXPECT_LT(clock.elapsed(), 900 + Slack);
}

// What the program's start sees of the environment the toolkit reads.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

struct StartCase {
    const char* name;
    bool sessionStopped;       // the session bus daemon is stopped
    bool launcherSilent;       // a client owns org.a11y.Bus and never answers
    qint64 buildWithin;        // the start before the application object, at most (ms)
    const char* session;       // DBUS_SESSION_BUS_ADDRESS afterwards; empty: as it was
    const char* accessibility; // AT_SPI_BUS_ADDRESS once accessibility is settled
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class BusesThatAnswer : public BusProbe, public ::testing::WithParamInterface<StartCase> {};

// The session bus is settled before the constructor returns, the accessibility steps only by
// settleAccessibility(): a start that takes longer than their budget meanwhile does not wait
// for them at all, and a silent part is switched off where the toolkit will look.
TEST_P(BusesThatAnswer, SessionBusFirstAccessibilityBesideTheStart) {
    const StartCase c = GetParam();
    BusDaemon session(SessionConfig());
    ASSERT_TRUE(session.ready());
    std::optional<NameOwner> launcher;
    if (c.launcherSilent) {
        launcher.emplace(session.address(), "org.a11y.Bus");
        ASSERT_TRUE(launcher->owns());
    }
    if (c.sessionStopped) {
        session.stop();
    }
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", session.address());
    const ScopedEnv accessibility("AT_SPI_BUS_ADDRESS", "");
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");

    QElapsedTimer clock;
    clock.start();
    platform::BusesThatAnswer buses;
    const qint64 built = clock.elapsed();
    EXPECT_LT(built, c.buildWithin);
    EXPECT_EQ(Env("DBUS_SESSION_BUS_ADDRESS"), *c.session ? c.session : session.address());
    if (!c.sessionStopped) {
        // Not switched off yet, and there: a later change replaces it in place.
        EXPECT_EQ(Env("AT_SPI_BUS_ADDRESS"), "");
    }

    // The rest of the start, longer than the accessibility budget.
    const auto rest = platform::AccessibilityAnswerBudget + 150ms;
    std::this_thread::sleep_for(rest - std::chrono::milliseconds(built));
    clock.restart();
    buses.settleAccessibility();
    EXPECT_LT(clock.elapsed(), Slack);
    EXPECT_EQ(Env("AT_SPI_BUS_ADDRESS"), c.accessibility);
}

INSTANTIATE_TEST_SUITE_P(
    Start, BusesThatAnswer,
    ::testing::Values(StartCase{"Answering", false, false, Slack, "", ""},
                      StartCase{"SessionBusStopped", true, false,
                                platform::BusAnswerBudget.count() + Slack,
                                "disabled:", "disabled:"},
                      // Where the old start waited for the whole accessibility budget.
                      StartCase{"LauncherSilent", false, true,
                                platform::BusAnswerBudget.count() + Slack, "", "disabled:"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Settling straight after the constructor waits out the accessibility budget where a step is
// silent, and no longer.
TEST_F(BusProbe, SettlingAtOnceWaitsForTheAccessibilityBudget) {
    BusDaemon session(SessionConfig());
    ASSERT_TRUE(session.ready());
    NameOwner launcher(session.address(), "org.a11y.Bus");
    ASSERT_TRUE(launcher.owns());
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", session.address());
    const ScopedEnv accessibility("AT_SPI_BUS_ADDRESS", "");
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");

    QElapsedTimer clock;
    clock.start();
    platform::BusesThatAnswer buses;
    buses.settleAccessibility();
    EXPECT_GE(clock.elapsed(), platform::AccessibilityAnswerBudget.count());
    EXPECT_LT(clock.elapsed(), platform::AccessibilityAnswerBudget.count() + Slack);
    EXPECT_EQ(Env("AT_SPI_BUS_ADDRESS"), "disabled:");
}

} // namespace
