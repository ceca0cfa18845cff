// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/session_bus.h"

#include "platform/desktop/bus_probe.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform {

namespace {

// An address no transport serves: libdbus and GDBus fail at once, where with none at all they
// run dbus-launch, which leaves a bus daemon behind and can stall the first press for seconds.
constexpr char NoBus[] = "disabled:";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The session bus as libdbus finds it: the address in the environment, else the per-user bus
// in the runtime directory.
std::string SessionBusAddress() {
    if (std::string address = Variable("DBUS_SESSION_BUS_ADDRESS"); !address.empty()) {
        return address;
    }
    if (const std::string runtime = Variable("XDG_RUNTIME_DIR"); !runtime.empty()) {
        const std::string socket = runtime + "/bus";
        struct stat bus {};
        if (stat(socket.c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) {
            return "unix:path=" + socket;
        }
    }
    return {};
}

// Where a bus's socket connect blocks in the kernel, beyond any timeout of the probe's own (a
// bus whose listening queue is full), the probe is given this much longer and is then left to
// finish, or not, by itself.
constexpr std::chrono::milliseconds ConnectSlack{100};

void SayWhoIsSilent(const std::string& step) {
    std::fprintf(stderr, "krimpo: %s does not answer; no screen reader this time\n", step.c_str());
    std::fflush(stderr);
}

} // namespace

BusesThatAnswer::BusesThatAnswer() : start_(std::chrono::steady_clock::now()) {
    BusProbeRequest request;
    request.sessionAddress = SessionBusAddress();
    request.accessibilityAddress = Variable("AT_SPI_BUS_ADDRESS");
    request.accessibilityForced = std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != nullptr;
    if (request.sessionAddress.empty()) {
        setenv("DBUS_SESSION_BUS_ADDRESS", NoBus, 1);
        if (request.accessibilityAddress.empty()) {
            return;
        }
    }
    // Accessibility may be switched off while other threads read the environment. glibc's
    // setenv replaces the value of a variable that is there in its place, where a new one
    // moves the whole array under a reader's feet: so the variable is there from now on, empty,
    // which the bridge (and libatspi) take as not set.
    setenv("AT_SPI_BUS_ADDRESS", "", 0);

    auto sessionSettled = std::make_shared<std::promise<bool>>();
    std::future<bool> session = sessionSettled->get_future();
    auto whole = std::make_shared<std::promise<BusProbeResult>>();
    answer_ = whole->get_future();
    probe_ = std::thread([request, sessionSettled, whole] {
        whole->set_value(
            ProbeBuses(request, BusAnswerBudget, AccessibilityAnswerBudget,
                       [&sessionSettled](bool stalls) { sessionSettled->set_value(stalls); }));
    });
    // The probe keeps the session bus's deadline itself; this one only catches a connect that
    // blocks, and leaves a thread that a loaded machine runs late as long as the whole probe.
    if (session.wait_until(start_ + AccessibilityAnswerBudget + ConnectSlack) !=
        std::future_status::ready) {
        probe_.detach();
        if (!request.sessionAddress.empty()) {
            setenv("DBUS_SESSION_BUS_ADDRESS", NoBus, 1);
        }
        setenv("AT_SPI_BUS_ADDRESS", NoBus, 1);
        SayWhoIsSilent("connecting to a bus");
        return;
    }
    if (session.get()) {
        // The probe ends right after a silent session bus.
        probe_.join();
        setenv("DBUS_SESSION_BUS_ADDRESS", NoBus, 1);
        // An accessibility bus named by the environment keeps the bridge off the session bus,
        // and this one fails at once: the bridge stays off.
        setenv("AT_SPI_BUS_ADDRESS", NoBus, 1);
        SayWhoIsSilent(answer_.get().silentStep);
    }
}

void BusesThatAnswer::settleAccessibility() {
    if (!probe_.joinable()) {
        return;
    }
    std::string silentStep;
    if (answer_.wait_until(start_ + AccessibilityAnswerBudget + ConnectSlack) ==
        std::future_status::ready) {
        probe_.join();
        const BusProbeResult result = answer_.get();
        if (!result.accessibilityStalls) {
            return;
        }
        silentStep = result.silentStep;
    } else {
        probe_.detach();
        silentStep = "connecting to the accessibility bus";
    }
    // Under the toolkit's lock for the environment, which its own readers take; other readers
    // are safe through the variable being there already (see above).
    qputenv("AT_SPI_BUS_ADDRESS", NoBus);
    SayWhoIsSilent(silentStep);
}

BusesThatAnswer::~BusesThatAnswer() {
    settleAccessibility();
}

} // namespace platform
