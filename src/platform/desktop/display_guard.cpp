// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/display_guard.h"

#include <QByteArrayList>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace platform {

// Replaces Qt's message handler between the guard's construction and its release, so that a failed
// display connection ends in one line on stderr. Hold queues each non-fatal message and notes the
// platform plugins reported as unloadable; a fatal message about the platform plugin turns those
// names into UnreachableDisplayLine's text and exits with 1. Otherwise Restore puts the former
// handler back and replays the queue through it. Queue and names are shared under heldMutex.
std::string UnreachableDisplayLine(const std::vector<std::string>& failedPlatforms,
                                   const char* display, const char* waylandDisplay) {
    const bool displaySet = display != nullptr && *display != '\0';
    const bool waylandSet = waylandDisplay != nullptr && *waylandDisplay != '\0';
    bool onlyDesktops = true;
    for (const std::string& platform : failedPlatforms) {
        onlyDesktops = onlyDesktops && (platform == "xcb" || platform.starts_with("wayland"));
    }
    // A platform such as "offscreen" needs no display, so its failure skips this shortcut and is
    // named below. An empty list also counts as desktops only.
    if (!displaySet && !waylandSet && onlyDesktops) {
        return "krimpo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start the game "
               "from a desktop session";
    }
    std::ostringstream line;
    line << "krimpo: ";
    bool first = true;
    // One clause per platform: "wayland" then "xcb", with only DISPLAY=:1 set, gives the wayland-0
    // clause, "; ", then the one for ":1".
    for (const std::string& platform : failedPlatforms) {
        line << (first ? "" : "; ");
        first = false;
        if (platform == "xcb") {
            if (displaySet) {
                line << "cannot reach the X display \"" << display << '"';
            } else {
                line << "no X display (DISPLAY is not set)";
            }
        } else if (platform.starts_with("wayland")) {
            if (waylandSet) {
                line << "cannot reach the Wayland display \"" << waylandDisplay << '"';
            } else {
                // The Wayland client library's own default.
                line << "cannot reach the Wayland display \"wayland-0\" (WAYLAND_DISPLAY is not "
                        "set)";
            }
        } else {
            line << "the window system \"" << platform << "\" (QT_QPA_PLATFORM) is not available";
        }
    }
    return line.str();
}

namespace {

// Owns copies of the strings, since QMessageLogContext carries bare pointers that need not outlive
// the handler's call.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

// A message handler is a plain function, so what it works on lives here; Qt may log from
// other threads meanwhile.
std::mutex heldMutex;
std::vector<HeldMessage> held;
std::vector<std::string> failedPlatforms;
QtMessageHandler previousHandler = nullptr;

void Restore() {
    // Comes before the replay: with Hold still installed, each replayed message would go straight
    // back into the queue. A null previousHandler brings back Qt's default one.
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> messages;
    {
        // Swapped out under the lock and replayed after it, so the former handler never runs with
        // heldMutex taken.
        std::lock_guard lock(heldMutex);
        messages.swap(held);
        failedPlatforms.clear();
    }
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                         m.function.empty() ? nullptr : m.function.c_str(),
                                         m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
}

// Stands in when no plugin failure was recorded. "wayland;xcb" gives two names; the result is
// never empty, so the printed line has at least one clause.
std::vector<std::string> PlatformsAskedFor() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.isEmpty()) {
        return {"xcb"}; // Debian's Qt default
    }
    std::vector<std::string> platforms;
    for (const QByteArray& name : asked.split(';')) {
        platforms.push_back(name.toStdString());
    }
    return platforms;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::string category = context.category != nullptr ? context.category : "";
    if (type == QtFatalMsg && text.contains(QLatin1String("Qt platform plugin"))) {
        std::vector<std::string> failed;
        {
            std::lock_guard lock(heldMutex);
            failed = failedPlatforms;
        }
        if (failed.empty()) {
            failed = PlatformsAskedFor();
        }
        const std::string line =
            UnreachableDisplayLine(failed, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        // Skips destructors and atexit handlers, as the application object is still half built;
        // hence the explicit flush before it.
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        // Some other fatal error: show what was held back, then let Qt end as it would.
        Restore();
        qt_message_output(type, context, text);
        return;
    }
    static const QLatin1String notLoaded("Could not load the Qt platform plugin \"");
    // Locked only past the fatal branches: Restore takes the same non-recursive mutex and would
    // deadlock under it.
    std::lock_guard lock(heldMutex);
    if (category == "qt.qpa.plugin" && text.startsWith(notLoaded)) {
        // The name runs up to the next quote: a text starting with the prefix and then xcb" yields
        // "xcb".
        const qsizetype end = text.indexOf(QLatin1Char('"'), notLoaded.size());
        failedPlatforms.push_back(text.mid(notLoaded.size(), end - notLoaded.size()).toStdString());
    }
    held.push_back({type, context.file != nullptr ? context.file : "",
                    context.function != nullptr ? context.function : "", category, context.line,
                    text});
}

} // namespace

DisplayGuard::DisplayGuard() {
    previousHandler = qInstallMessageHandler(&Hold);
}

DisplayGuard::~DisplayGuard() {
    release();
}

void DisplayGuard::release() {
    // Lets the destructor follow an explicit release without restoring the handler twice.
    if (armed_) {
        armed_ = false;
        Restore();
    }
}

} // namespace platform
