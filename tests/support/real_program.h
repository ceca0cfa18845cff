// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program in an X server, seen from outside: started in a folder of its own with the
// run-time files, found by its window, clicked at with xdotool, and its game variables read
// from its memory (the secret is drawn from the time of day, so a test that wants to win must
// look it up). Header-only, for the end-to-end tests and the benchmarks.
#pragma once

#include "game/game_state.h"
#include "support/controls.h"
#include "support/held_clicks.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace real_program {

inline QString Run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    // The output is read as UTF-8: without a locale, xprop prints "–" as octal escapes.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString Xdotool(const QStringList& args) {
    return Run(QStringLiteral("xdotool"), args);
}

// The symbol of the game's variables, `gameState` in the unnamed namespace of main.cpp.
inline constexpr char GameStateSymbol[] = "_ZN12_GLOBAL__N_19gameStateE";
inline constexpr char NoGameStateSymbol[] = "symbol gameState not found";

// Where the game keeps its variables, as an offset into the program's image.
inline std::optional<uint64_t> GameStateOffset(const QString& program) {
    for (const QString& line : Run(QStringLiteral("nm"), {program}).split(u'\n')) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() == 3 && f[2] == QLatin1String(GameStateSymbol)) {
            bool ok = false;
            const uint64_t v = f[0].toULongLong(&ok, 16);
            if (ok) {
                return v;
            }
        }
    }
    return std::nullopt;
}

// The address the program's image was loaded at: its first mapping, at file offset 0.
inline std::optional<uint64_t> ImageBase(qint64 pid, const QString& program) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString path = QFileInfo(program).canonicalFilePath();
    for (const QByteArray& raw : maps.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(raw).split(u' ', Qt::SkipEmptyParts);
        if (f.size() >= 6 && f[5] == path && f[2].toULongLong(nullptr, 16) == 0) {
            return f[0].section(u'-', 0, 0).toULongLong(nullptr, 16);
        }
    }
    return std::nullopt;
}

// The game's variables in the running process, at the offset GameStateOffset found; nothing
// while the process cannot be read.
inline std::optional<game::GameState> ReadGameState(qint64 pid, const QString& program,
                                                    uint64_t offset) {
    const auto base = ImageBase(pid, program);
    if (!base) {
        return std::nullopt;
    }
    const int fd = ::open(QStringLiteral("/proc/%1/mem").arg(pid).toLocal8Bit().constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    game::GameState s;
    const auto n = ::pread(fd, &s, sizeof s, static_cast<off_t>(*base + offset));
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof s)) {
        return std::nullopt;
    }
    return s;
}

class Program {
  public:
    // Copies the run-time files to a folder of its own, the program's current directory.
    Program(const QString& program, const QString& dataDir) : program_(program) {
        const QDir data(dataDir);
        for (const QString& name : data.entryList(QDir::Files)) {
            QFile::copy(data.filePath(name), dir_.filePath(name));
        }
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(dir_.path());
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QString folder() const { return dir_.path(); }
    QProcess& process() { return process_; }

    // Runs a copy of the program, and of the libraries beside it that it finds through its
    // $ORIGIN, from its own folder: for a user who cannot reach the build tree (a clone in a
    // home or a temporary folder that only its owner may enter). The file the sanitizers' leak
    // check reads goes along. False if a copy failed.
    bool runFromItsFolder() {
        const QFileInfo original(program_);
        const QDir besides = original.absoluteDir();
        QStringList names =
            besides.entryList({QStringLiteral("*.so"), QStringLiteral("*.so.*")}, QDir::Files);
        names << original.fileName();
        for (const QString& name : names) {
            const QString copy = dir_.filePath(name);
            if (!QFile::copy(besides.filePath(name), copy) ||
                !QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ReadOther |
                                                 QFile::ExeOther | QFile::ReadGroup |
                                                 QFile::ExeGroup)) {
                return false;
            }
        }
        program_ = dir_.filePath(original.fileName());
        auto env = process_.processEnvironment();
        const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
        if (const QString prefix = QStringLiteral("suppressions="); lsan.startsWith(prefix)) {
            const QString copy = dir_.filePath(QStringLiteral("lsan.supp"));
            if (!QFile::copy(lsan.mid(prefix.size()), copy)) {
                return false;
            }
            env.insert(QStringLiteral("LSAN_OPTIONS"), prefix + copy);
            process_.setProcessEnvironment(env);
        }
        return true;
    }

    bool start() {
        process_.start(program_, {});
        return process_.waitForStarted();
    }

    // The main window, once it is shown; 0 if it never was.
    unsigned long waitForWindow(int timeoutMs = 15000) {
        QElapsedTimer wait;
        wait.start();
        while (window_ == 0 && wait.elapsed() < timeoutMs) {
            const QString id =
                Xdotool({"search", "--all", "--onlyvisible", "--pid",
                         QString::number(process_.processId()), "--name", "Krimpo Version 1\\.0$"});
            window_ = id.split(u'\n').first().toULong();
            if (window_ == 0) {
                QThread::msleep(20);
            }
        }
        return window_;
    }
    unsigned long window() const { return window_; }
    // The longest a click of this program's waited to be handed on, in ms; -1 if one never was.
    int longestHold() const { return longestHold_; }

    // Where the program's window shows inside another X window (a nested compositor's
    // output): clicks go there, shifted by the origin of the program's client area.
    void showsIn(unsigned long window, QPoint origin) {
        window_ = window;
        origin_ = origin;
    }

    // times clicks, 1 ms apart, from one xdotool run; x and y in the client area. As a player
    // clicks, the pointer stays until the server has handed the clicks on (held_clicks.h).
    // (xdotool's "mousemove --sync" would not do: Debian 12's waits about 17 s when the pointer
    // is there already.)
    void clickAt(int x, int y, int button = 1, int times = 1) {
        Xdotool({"mousemove", "--window", QString::number(window_),
                 QString::number(origin_.x() + x), QString::number(origin_.y() + y), "click",
                 "--repeat", QString::number(times), "--delay", "1", QString::number(button)});
        const int held = WaitForHeldClicks();
        if (held < 0 || longestHold_ < 0) {
            longestHold_ = -1;
        } else {
            longestHold_ = std::max(longestHold_, held);
        }
    }
    void clickAt(QPoint at, int times = 1) { clickAt(at.x(), at.y(), 1, times); }
    void clickStart() { clickAt(controls::ButtonPress(controls::StartButton)); }
    void clickHelp() { clickAt(controls::ButtonPress(controls::HelpButton)); }
    void clickExit() { clickAt(controls::ButtonPress(controls::ExitButton)); }
    void clickDial(int i, int times = 1) { clickAt(controls::DialPress(i), times); }

    // Starts a game and waits until its start animation is over and it takes guesses, then a
    // little more, so the next press is not lost; false if the start never finished.
    bool startGame(int settleMs = 100) {
        clickStart();
        if (!waitForState([](const game::GameState& s) { return s.AttemptNo == 1; }, 8000)) {
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(settleMs));
        return true;
    }

    // Sets the dials to the secret with presses that nest in each other's pauses, and waits
    // out the last laser pause; false if the dials never showed it.
    bool setDialsToTheSecret() {
        const auto s = state();
        return s && setDials({s->SecretDigit1, s->SecretDigit2, s->SecretDigit3});
    }

    // Sets the dials, from 0, to a guess that is scored but misses the secret.
    bool setDialsToAWrongGuess() {
        const auto s = state();
        if (!s) {
            return false;
        }
        const std::array<int, 3> secret{s->SecretDigit1, s->SecretDigit2, s->SecretDigit3};
        const std::array<int, 3> guess = secret == std::array<int, 3>{1, 2, 3}
                                             ? std::array<int, 3>{4, 5, 6}
                                             : std::array<int, 3>{1, 2, 3};
        return setDials(guess);
    }

    // Sets the dials, from 0, with presses that nest in each other's pauses, and waits out
    // the last laser pause; false if the dials never showed the digits.
    bool setDials(const std::array<int, 3>& digits) {
        for (int i = 0; i < 3; ++i) {
            for (int n = 0; n < digits[i]; ++n) {
                clickDial(i);
                QThread::msleep(30);
            }
        }
        if (!waitForState(
                [&](const game::GameState& g) {
                    return g.DialDigit1 == digits[0] && g.DialDigit2 == digits[1] &&
                           g.DialDigit3 == digits[2];
                },
                5000)) {
            return false;
        }
        QThread::msleep(1200);
        return true;
    }

    // The game's variables as they are now; nothing while the process cannot be read. A
    // program without the symbol throws at once rather than letting a test wait for a state
    // it can never see.
    std::optional<game::GameState> state() {
        if (!offset_) {
            offset_ = GameStateOffset(program_);
            if (!offset_) {
                throw std::runtime_error(NoGameStateSymbol);
            }
        }
        return ReadGameState(process_.processId(), program_, *offset_);
    }

    // Waits until the game's variables satisfy the test.
    template <typename Test> bool waitForState(Test test, int timeoutMs) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < timeoutMs) {
            if (const auto s = state(); s && test(*s)) {
                return true;
            }
            QThread::msleep(10);
        }
        return false;
    }

  private:
    QString program_;
    QTemporaryDir dir_;
    QProcess process_;
    unsigned long window_ = 0;
    QPoint origin_;
    int longestHold_ = 0;
    std::optional<uint64_t> offset_;
};

} // namespace real_program
