// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program with a special file under the name of its blank picture or of its help
// file: a FIFO, a device, a folder, a symlink loop, a huge sparse file, a file it may not read.
// Each answers at once (the error box, the viewer), the window stays alive, and the program
// then ends with code 0 on a close and on SIGTERM.
#include "support/real_program.h"
#include "support/special_file.h"
#include "support/window_close.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>

namespace {

using real_program::Program;
using real_program::SendDeleteWindow;
using real_program::Xdotool;

using special_file::Kind;
enum class Ending { Close, Sigterm };

struct Case {
    const char* file;         // "x.bmp" or "game.HLP"
    std::optional<Kind> kind; // none: a copy of the real file that the program may not read
    Ending ending;
};

const char* KindName(std::optional<Kind> k) {
    return k ? special_file::Name(*k) : "Unreadable";
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    const std::string file = info.param.file[0] == 'x' ? "Picture" : "Help";
    return file + "_" + KindName(info.param.kind) +
           (info.param.ending == Ending::Close ? "_Close" : "_Sigterm");
}

// A user id no one has, for the file it may not read (root reads everything).
constexpr uid_t Nobody = 54321;

class SpecialFile : public ::testing::TestWithParam<Case> {
  protected:
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};

    void make(const QString& name, std::optional<Kind> kind) {
        const QString path = program.folder() + u'/' + name;
        if (kind) {
            ASSERT_TRUE(special_file::Make(path, *kind));
            return;
        }
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KRIMPO_DATA_DIR) + u'/' + name, path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    }

    // The program as the throwaway user: its folder and the other files readable to it, and
    // the program copied there, as the build tree may lie in a folder that user cannot enter.
    void runAsNobody() {
        const QByteArray folder = QFile::encodeName(program.folder());
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        for (const QString& name : QDir(program.folder()).entryList(QDir::Files)) {
            if (name != QLatin1String(GetParam().file)) {
                ::chmod(QFile::encodeName(program.folder() + u'/' + name).constData(), 0644);
            }
        }
        ASSERT_TRUE(program.runFromItsFolder());
        auto env = program.process().processEnvironment();
        env.insert(QStringLiteral("HOME"), program.folder());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        program.process().setProcessEnvironment(env);
        program.process().setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
                ::_exit(97);
            }
        });
    }

    // A visible window of the program with exactly this title, or 0 once the time is up.
    unsigned long waitForTitle(const QString& pattern, int timeoutMs) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < timeoutMs) {
            const QString id =
                Xdotool({"search", "--all", "--onlyvisible", "--pid",
                         QString::number(program.process().processId()), "--name", pattern});
            if (const unsigned long w = id.split(u'\n').first().toULong(); w != 0) {
                return w;
            }
            QThread::msleep(5);
        }
        return 0;
    }
};

// Past the cues before it. A file read whole to the program's bound instead of refused (129 MB
// of /dev/urandom) takes longer than that, and one that blocks (a FIFO) for ever. A sanitized
// program on a loaded machine answered in up to 387 ms.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 AnswerWithin = 600;
#else
constexpr qint64 AnswerWithin = 250;
#endif

TEST_P(SpecialFile, AnswersAtOnceAndTheProgramStillEnds) {
    const Case c = GetParam();
    const bool picture = c.file[0] == 'x';
    if (!c.kind && ::geteuid() == 0) {
        runAsNobody();
    }
    make(QString::fromLatin1(c.file), c.kind);
    if (HasFatalFailure()) {
        return;
    }
    program.process().setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_TRUE(program.start());
    ASSERT_NE(program.waitForWindow(), 0u)
        << "no window: " << program.process().readAllStandardError().toStdString();
    // Let the first exposure pass, so the first click is not lost.
    QThread::msleep(300);

    // The cues before the file is read: "hotclik" and its pause, then for the picture the
    // draw's 3 ms and the first "next".
    const qint64 before = picture ? 503 : 300;
    QElapsedTimer clock;
    clock.start();
    unsigned long answer = 0;
    if (picture) {
        program.clickStart();
        answer = waitForTitle(QStringLiteral("^Krimpo Version 1\\.0$"), 5000); // the error box
    } else {
        program.clickHelp();
        answer = waitForTitle(QStringLiteral("^Krimpo-Hilfe$"), 5000);
    }
    const qint64 late = clock.elapsed() - before;
    if (answer == 0) {
        const auto st = program.state();
        QStringList names;
        for (const QString& id :
             Xdotool({"search", "--all", "--pid", QString::number(program.process().processId()),
                      "--name", "."})
                 .split(u'\n', Qt::SkipEmptyParts)) {
            names << Xdotool({"getwindowname", id});
        }
        FAIL() << "no answer within 5 s; secret drawn: " << (st ? st->SecretDigit1 : -1)
               << ", windows: " << names.join(QStringLiteral(" | ")).toStdString();
    }
    std::cout << "[ answer   ] " << c.file << " as " << KindName(c.kind) << ": " << late
              << " ms after the cues\n";
    EXPECT_LT(late, AnswerWithin) << "the answer took too long";

    if (picture) {
        // The box closed from the window manager, as its one button would close it. (A key
        // sent with xdotool can stay down in the server when the box goes on its press, and
        // then presses the default button of the next program's window over and over.)
        SendDeleteWindow(answer);
        bool closed = false;
        for (int i = 0; i < 100 && !closed; ++i) {
            QThread::msleep(20);
            closed = waitForTitle(QStringLiteral("^Krimpo Version 1\\.0$"), 1) == 0;
        }
        ASSERT_TRUE(closed) << "the box did not close";
    }
    ASSERT_EQ(program.process().state(), QProcess::Running)
        << "ended before it was asked to, code " << program.process().exitCode() << ": "
        << program.process().readAllStandardError().toStdString();
    clock.restart();
    if (c.ending == Ending::Close) {
        SendDeleteWindow(program.window());
    } else {
        ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    }
    program.process().waitForFinished(5000);
    ASSERT_EQ(program.process().state(), QProcess::NotRunning) << "still running after the ending";
    std::cout << "[ ended    ] after " << clock.elapsed() << " ms\n";
    const QString err = QString::fromUtf8(program.process().readAllStandardError());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << err.toStdString();
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"}) {
        EXPECT_FALSE(err.contains(QLatin1String(report))) << err.toStdString();
    }
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (Ending e : {Ending::Close, Ending::Sigterm}) {
        for (std::optional<Kind> k :
             {std::optional(Kind::Fifo), std::optional(Kind::DevZero),
              std::optional(Kind::DevUrandom), std::optional(Kind::Directory),
              std::optional(Kind::Loop), std::optional(Kind::Sparse8G),
              std::optional(Kind::Sparse2G), std::optional<Kind>()}) {
            cases.push_back({"x.bmp", k, e});
        }
        for (std::optional<Kind> k : {std::optional(Kind::Fifo), std::optional(Kind::DevZero),
                                      std::optional(Kind::Directory), std::optional(Kind::Loop),
                                      std::optional(Kind::Sparse300M), std::optional<Kind>()}) {
            cases.push_back({"game.HLP", k, e});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SpecialFile, testing::ValuesIn(Cases()), CaseName);

} // namespace
