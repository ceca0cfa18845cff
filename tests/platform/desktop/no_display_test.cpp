// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program without a reachable display: one line naming it and exit code 1, not Qt's
// abort; and with one, the guard hands on every message Qt logged meanwhile.
#include "platform/desktop/display_guard.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// An X display number no server holds on this machine, so the connection is refused.
QString UnusedXDisplay() {
    // Either file marks a number as taken, so both must be absent: with only /tmp/.X77-lock
    // present, the result is ":78". The search has no upper limit.
    for (int n = 77;; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            return QStringLiteral(":%1").arg(n);
        }
    }
}

// One run of the program: env is laid over an environment cleared of display settings, and line is
// all that may appear on stderr, without its final newline.
struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> env;
    QString line;
};

TEST(NoDisplay, OneLineNamingTheDisplayAndExitCodeOne) {
    const QString x = UnusedXDisplay();
    const QString wayland = QStringLiteral("krimpo-no-compositor");
    const std::vector<Case> cases = {
        {"an X display no server holds",
         {{"DISPLAY", x}},
         QStringLiteral("krimpo: cannot reach the X display \"%1\"").arg(x)},
        {"Wayland asked for, no compositor",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", wayland}},
         QStringLiteral("krimpo: cannot reach the Wayland display \"%1\"").arg(wayland)},
        {"a Wayland session whose compositor and X server are both gone",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", wayland}, {"DISPLAY", x}},
         QStringLiteral("krimpo: cannot reach the Wayland display \"%1\"; cannot reach the X "
                        "display \"%2\"")
             .arg(wayland, x)},
        {"only a Wayland display set",
         {{"WAYLAND_DISPLAY", wayland}},
         QStringLiteral("krimpo: cannot reach the Wayland display \"%1\"; no X display (DISPLAY "
                        "is not set)")
             .arg(wayland)},
        {"a window system Qt does not have",
         {{"QT_QPA_PLATFORM", "xbc"}, {"DISPLAY", x}},
         QStringLiteral("krimpo: the window system \"xbc\" (QT_QPA_PLATFORM) is not available")},
        {"no display at all",
         {},
         QStringLiteral("krimpo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start "
                        "the game from a desktop session")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir runtime;
        auto env = QProcessEnvironment::systemEnvironment();
        // Whatever the desktop running the tests has set would otherwise leak into the child; the
        // case with an empty env depends on these being gone.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
              "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"}) {
            env.remove(QString::fromLatin1(name));
        }
        // A Wayland display given as a plain name is looked up as a socket in this folder. The
        // folder is new and empty, so the name cannot lead to a running compositor.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const auto& [name, value] : c.env) {
            env.insert(name, value);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(runtime.path());
        program.start(QStringLiteral(KRIMPO_PROGRAM), {});
        // This is also false when the program could not be started; errorString() tells that from
        // a timeout. A failure here ends the whole test, so the remaining cases do not run.
        ASSERT_TRUE(program.waitForFinished(30000)) << program.errorString().toStdString();
        // An abort would show as CrashExit, and the exit code below means something only after a
        // normal exit.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        // The whole of stderr is compared, so one extra message from Qt fails the case as surely
        // as a wrong line.
        EXPECT_EQ(program.readAllStandardError().toStdString(), (c.line + u'\n').toStdString());
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
}

// What the guard's handler passes on lands here.
std::vector<std::string> logged;
// The category goes in front, so a plain qWarning("second") is recorded as "default: second".
void Record(QtMsgType, const QMessageLogContext& context, const QString& text) {
    logged.push_back(std::string(context.category) + ": " + text.toStdString());
}

Q_LOGGING_CATEGORY(lcTest, "krimpo.test")

TEST(DisplayGuard, HandsOnHeldMessagesInOrderOnceReleased) {
    logged.clear();
    // Record has to be in place before the guard is built, so that it is the handler the guard
    // hands messages on to.
    const QtMessageHandler before = qInstallMessageHandler(&Record);
    {
        platform::DisplayGuard guard;
        qCWarning(lcTest) << "first";
        qWarning("second");
        EXPECT_TRUE(logged.empty());
        guard.release();
        EXPECT_EQ(logged, (std::vector<std::string>{"krimpo.test: first", "default: second"}));
        // The guard still exists here, but after its release a message is no longer held.
        qCInfo(lcTest) << "after";
    }
    // Reached even when a check above fails, since EXPECT does not leave the test as ASSERT would.
    qInstallMessageHandler(before);
    EXPECT_EQ(logged.back(), "krimpo.test: after");
    // Counted after the guard is destroyed: its end must not hand on the two held messages again.
    EXPECT_EQ(logged.size(), 3u);
}

} // namespace
