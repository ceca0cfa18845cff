// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/session_bus.h"

#include "platform/desktop/bus_probe.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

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

// The probe on a thread of its own: connecting a socket can block in the kernel beyond any
// timeout (a bus whose listening queue is full). A probe still running at the end of the budget
// counts as silent and is left to finish, or not, by itself.
BusProbeResult ProbeInTime(const BusProbeRequest& request) {
    auto promise = std::make_shared<std::promise<BusProbeResult>>();
    std::future<BusProbeResult> answer = promise->get_future();
    std::thread probe([promise, request] {
        promise->set_value(ProbeBuses(request, BusAnswerBudget, AccessibilityAnswerBudget));
    });
    // The probe keeps its own deadlines; this one only catches a blocked connect.
    if (answer.wait_for(std::max(BusAnswerBudget, AccessibilityAnswerBudget) +
                        std::chrono::milliseconds(100)) == std::future_status::ready) {
        probe.join();
        return answer.get();
    }
    probe.detach();
    BusProbeResult silent;
    silent.sessionStalls = !request.sessionAddress.empty();
    silent.accessibilityStalls = true;
    silent.silentStep = "connecting to a bus";
    return silent;
}

} // namespace

void UseOnlyBusesThatAnswer() {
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
    const BusProbeResult result = ProbeInTime(request);
    if (result.sessionStalls) {
        setenv("DBUS_SESSION_BUS_ADDRESS", NoBus, 1);
    }
    // An accessibility bus named by the environment keeps the bridge off the session bus, and
    // this one fails at once: the bridge stays off.
    if (result.sessionStalls || result.accessibilityStalls) {
        setenv("AT_SPI_BUS_ADDRESS", NoBus, 1);
        std::fprintf(stderr, "krimpo: %s does not answer; no screen reader this time\n",
                     result.silentStep.c_str());
        std::fflush(stderr);
    }
}

} // namespace platform
