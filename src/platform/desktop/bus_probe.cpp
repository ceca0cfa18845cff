// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/bus_probe.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct CloseConnection {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
using Connection = std::unique_ptr<DBusConnection, CloseConnection>;

struct UnrefMessage {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

struct DropPendingCall {
    void operator()(DBusPendingCall* p) const {
        dbus_pending_call_cancel(p);
        dbus_pending_call_unref(p);
    }
};

// Rounded up: a wait of the whole milliseconds left would end before the deadline.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// What a call came back with: nothing at all by the deadline, or a reply (a method return or
// an error, or none when the bus closed the connection: all equally quick for the bridge).
struct Answer {
    bool came = false;
    Message reply;
};

// Sends the call and drives the connection until its reply or the deadline. libdbus's own
// blocking call cannot serve: it ignores its timeout while the connection still authenticates,
// and a stopped bus daemon keeps it there for ever.
Answer Call(DBusConnection* connection, DBusMessage* call, Clock::time_point deadline) {
    DBusPendingCall* raw = nullptr;
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
        return {};
    }
    if (!dbus_connection_send_with_reply(connection, call, &raw, left) || raw == nullptr) {
        return {true, nullptr}; // not connected any more
    }
    const std::unique_ptr<DBusPendingCall, DropPendingCall> pending(raw);
    while (!dbus_pending_call_get_completed(raw)) {
        left = MillisecondsLeft(deadline);
        if (left == 0) {
            return {};
        }
        if (!dbus_connection_read_write_dispatch(connection, left)) {
            return {true, nullptr};
        }
    }
    // libdbus completes a call it timed out itself with an error of its own making.
    Message reply(dbus_pending_call_steal_reply(raw));
    if (reply && dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY) &&
        MillisecondsLeft(deadline) == 0) {
        return {};
    }
    return {true, std::move(reply)};
}

Message MethodCall(const char* destination, const char* path, const char* interface,
                   const char* method) {
    return Message(dbus_message_new_method_call(destination, path, interface, method));
}

bool IsMethodReturn(const Message& reply) {
    return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

// A connection to the bus that has said hello, as the toolkit's would; nothing when the bus
// refused at once (then *silent stays false) or did not answer in time (*silent is true).
Connection Open(const std::string& address, Clock::time_point deadline, bool* silent) {
    *silent = false;
    DBusError error;
    dbus_error_init(&error);
    Connection connection(dbus_connection_open_private(address.c_str(), &error));
    dbus_error_free(&error);
    if (!connection) {
        return nullptr;
    }
    const Message hello =
        MethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    const Answer answer = Call(connection.get(), hello.get(), deadline);
    if (!answer.came) {
        *silent = true;
        return nullptr;
    }
    return IsMethodReturn(answer.reply) ? std::move(connection) : nullptr;
}

std::optional<bool> ReadBool(DBusMessageIter* variant) {
    if (dbus_message_iter_get_arg_type(variant) != DBUS_TYPE_VARIANT) {
        return std::nullopt;
    }
    DBusMessageIter value;
    dbus_message_iter_recurse(variant, &value);
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) {
        return std::nullopt;
    }
    dbus_bool_t b = FALSE;
    dbus_message_iter_get_basic(&value, &b);
    return b != FALSE;
}

// Whether the accessibility service's properties ask for accessibility (a screen reader, or
// another assistive tool, is on).
bool AccessibilityWanted(DBusMessage* properties) {
    DBusMessageIter args;
    if (!dbus_message_iter_init(properties, &args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
        return false;
    }
    DBusMessageIter entries;
    dbus_message_iter_recurse(&args, &entries);
    bool wanted = false;
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) {
            continue;
        }
        const char* name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        dbus_message_iter_next(&entry);
        if (std::strcmp(name, "ScreenReaderEnabled") == 0 || std::strcmp(name, "IsEnabled") == 0) {
            wanted = wanted || ReadBool(&entry).value_or(false);
        }
    }
    return wanted;
}

constexpr char A11yService[] = "org.a11y.Bus";
constexpr char A11yPath[] = "/org/a11y/bus";
constexpr char Registry[] = "org.a11y.atspi.Registry";

// Whether the name has an owner on the bus; *silent tells a bus that did not answer in time.
bool Owned(DBusConnection* bus, const char* name, Clock::time_point deadline, bool* silent) {
    const Message ask =
        MethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner");
    dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    const Answer answer = Call(bus, ask.get(), deadline);
    *silent = !answer.came;
    dbus_bool_t owned = FALSE;
    return IsMethodReturn(answer.reply) &&
           dbus_message_get_args(answer.reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &owned,
                                 DBUS_TYPE_INVALID) &&
           owned;
}

} // namespace

BusProbeResult ProbeBuses(const BusProbeRequest& request, std::chrono::milliseconds budget,
                          std::optional<std::chrono::milliseconds> accessibilityBudget,
                          const SessionSettled& sessionSettled) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + budget;
    const Clock::time_point a11yDeadline =
        std::max(deadline, start + accessibilityBudget.value_or(budget));
    BusProbeResult result;
    // Tells the caller about the session bus once, at the latest on the way out.
    struct Settle {
        const SessionSettled& tell;
        const BusProbeResult& result;
        bool told = false;
        void operator()() {
            if (!told && tell) {
                told = true;
                tell(result.sessionStalls);
            }
        }
        ~Settle() { (*this)(); }
    } settle{sessionSettled, result};
    const auto stalls = [&result](bool* which, const char* step) {
        *which = true;
        result.silentStep = step;
        return result;
    };

    // An address from the environment switches the bridge on by itself.
    bool wanted = request.accessibilityForced || !request.accessibilityAddress.empty();
    std::string a11yAddress = request.accessibilityAddress;
    if (a11yAddress.empty() && !request.sessionAddress.empty()) {
        bool silent = false;
        const Connection session = Open(request.sessionAddress, deadline, &silent);
        if (silent) {
            return stalls(&result.sessionStalls, "the session bus");
        }
        if (!session) {
            return result;
        }
        // The bridge asks whether the accessibility service runs, and waits for it to start
        // where it does not: a service that is not there yet is nobody's wait.
        if (!Owned(session.get(), A11yService, deadline, &silent)) {
            return silent ? stalls(&result.sessionStalls, "the session bus") : result;
        }
        settle();
        // Where the service runs, the bridge reads its properties with blocking calls, and
        // connects to the accessibility bus whether or not a screen reader is on (the bus's
        // address is also on the X root window).
        Message ask = MethodCall(A11yService, A11yPath, DBUS_INTERFACE_PROPERTIES, "GetAll");
        const char* status = "org.a11y.Status";
        dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &status, DBUS_TYPE_INVALID);
        Answer answer = Call(session.get(), ask.get(), a11yDeadline);
        if (!answer.came) {
            return stalls(&result.accessibilityStalls, "the accessibility service");
        }
        wanted =
            wanted || (IsMethodReturn(answer.reply) && AccessibilityWanted(answer.reply.get()));
        ask = MethodCall(A11yService, A11yPath, A11yService, "GetAddress");
        answer = Call(session.get(), ask.get(), a11yDeadline);
        if (!answer.came) {
            return stalls(&result.accessibilityStalls, "the accessibility service");
        }
        const char* address = nullptr;
        if (!IsMethodReturn(answer.reply) ||
            !dbus_message_get_args(answer.reply.get(), nullptr, DBUS_TYPE_STRING, &address,
                                   DBUS_TYPE_INVALID)) {
            return result;
        }
        a11yAddress = address;
    }
    settle();
    if (a11yAddress.empty()) {
        return result;
    }
    bool silent = false;
    const Connection a11y = Open(a11yAddress, a11yDeadline, &silent);
    if (silent) {
        return stalls(&result.accessibilityStalls, "the accessibility bus");
    }
    if (!a11y || !wanted) {
        return result;
    }
    // Once accessibility is on, the bridge's first calls on the accessibility bus go to the
    // registry. One that does not run yet is started by the bus, which has just answered:
    // only a running one can hang.
    if (!Owned(a11y.get(), Registry, a11yDeadline, &silent)) {
        return silent ? stalls(&result.accessibilityStalls, "the accessibility bus") : result;
    }
    const Message ping =
        MethodCall(Registry, "/org/a11y/atspi/registry", DBUS_INTERFACE_PEER, "Ping");
    if (!Call(a11y.get(), ping.get(), a11yDeadline).came) {
        return stalls(&result.accessibilityStalls, "the accessibility registry");
    }
    return result;
}

} // namespace platform
