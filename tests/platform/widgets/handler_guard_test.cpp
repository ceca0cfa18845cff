// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The handler guard: what an escaping error ends, what the error box says.
#include "platform/handler_guard.h"
#include "platform/toolkit_error.h"

#include <QTest>

#include <functional>
#include <stdexcept>

using platform::Dialogs;
using platform::HandlerGuard;
using platform::LoopState;
using platform::ToolkitError;

using Thrower = std::function<void()>;
// Lets a std::function travel through QVariant, as the column of handlers below needs. The macro
// specialises a Qt template, so it stands outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Thrower)

namespace {

// Stands in for the real dialogs: a box is logged and closes at once. The order in errorBox
// matters: the text is logged before whileOpen runs, so a box that then throws still counts as
// shown.
struct FakeDialogs : Dialogs {
    QStringList boxes;
    QStringList* journal = nullptr; // when set, boxes are logged there too, in order
    std::function<void()> whileOpen;

    void information(const QString& text) override { boxes.append("information: " + text); }
    void errorBox(const QString& text) override {
        boxes.append(text);
        if (journal) {
            journal->append("box: " + text);
        }
        if (whileOpen) {
            whileOpen();
        }
    }
};

// A guard on a loop state whose quit is only counted.
struct Fixture {
    // Raised by the quit callback of state. The members' order matters: guard takes state and
    // dialogs, so it comes after both and is destroyed before them.
    int quits = 0;
    LoopState state{[this] { ++quits; }};
    FakeDialogs dialogs;
    HandlerGuard guard{state, dialogs};
};

} // namespace

// Qt Test runs each private slot as a test, and the slot ending in _data supplies the rows for its
// namesake. Each run builds its own Fixture, so no depth or box carries over.
class HandlerGuardTest : public QObject {
    Q_OBJECT

  private slots:
    void reportsWithFullStop_data();
    void reportsWithFullStop();
    void handlerEndsAtTheThrowKeepingEarlierSteps();
    void nestedFailureEndsOnlyTheInnerHandler();
    void countsAsRunningUntilTheBoxIsClosed();
    void failingBoxDoesNotEscape();
};

// The box text is the message plus a full stop, whatever the message ends in: "Schon zu Ende." is
// shown with two. A thrown value that is no std::exception has no message and gets a fixed text.
void HandlerGuardTest::reportsWithFullStop_data() {
    QTest::addColumn<Thrower>("handler");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("returns") << Thrower([] {}) << QStringList{};
    QTest::newRow("missing picture")
        << Thrower([] { throw ToolkitError("Kann Datei x.bmp nicht öffnen"); })
        << QStringList{"Kann Datei x.bmp nicht öffnen."};
    QTest::newRow("ends in a blank") << Thrower([] { throw ToolkitError("Stream-Read-Fehler "); })
                                     << QStringList{"Stream-Read-Fehler ."};
    QTest::newRow("ends in a full stop")
        << Thrower([] { throw ToolkitError("Schon zu Ende."); }) << QStringList{"Schon zu Ende.."};
    QTest::newRow("standard exception")
        << Thrower([] { throw std::out_of_range("Index außerhalb"); })
        << QStringList{"Index außerhalb."};
    QTest::newRow("not an exception")
        << Thrower([] { throw 42; }) << QStringList{"Unbekannter Fehler."};
}

void HandlerGuardTest::reportsWithFullStop() {
    QFETCH(Thrower, handler);
    QFETCH(QStringList, boxes);
    Fixture f;
    f.guard.run(handler);
    QCOMPARE(f.dialogs.boxes, boxes);
    // The depth must fall back to 0 after a throw as after a normal return; one left over would
    // keep the program looking busy.
    QCOMPARE(f.state.handlerDepth(), 0);
}

// An escaping error ends the handler at the throw without undoing anything: the first step stays,
// the one after the throw never runs.
void HandlerGuardTest::handlerEndsAtTheThrowKeepingEarlierSteps() {
    Fixture f;
    QStringList steps;
    f.guard.run([&] {
        steps << "caption set";
        throw ToolkitError("Bitmap ist ungültig");
        steps << "after the load"; // NOLINT: unreachable on purpose
    });
    QCOMPARE(steps, QStringList{"caption set"});
    QCOMPARE(f.dialogs.boxes, QStringList{"Bitmap ist ungültig."});

    // The next handler runs normally.
    f.guard.run([&] { steps << "next handler"; });
    QCOMPARE(steps, (QStringList{"caption set", "next handler"}));
    QCOMPARE(f.dialogs.boxes.size(), 1);
}

// The journal takes the handlers' lines and the box in one list, which proves their order: the
// inner box comes at depth 2, before the outer handler goes on at depth 1.
void HandlerGuardTest::nestedFailureEndsOnlyTheInnerHandler() {
    Fixture f;
    QStringList journal;
    f.dialogs.journal = &journal;
    f.guard.run([&] {
        journal << "outer begins";
        // What a pause does when the player clicks meanwhile: another handler, nested.
        f.guard.run([&] {
            journal << QString("inner begins at depth %1").arg(f.state.handlerDepth());
            throw ToolkitError("Kann Datei N3.bmp nicht öffnen");
        });
        journal << QString("outer goes on at depth %1").arg(f.state.handlerDepth());
    });
    QCOMPARE(journal,
             (QStringList{"outer begins", "inner begins at depth 2",
                          "box: Kann Datei N3.bmp nicht öffnen.", "outer goes on at depth 1"}));
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.state.handlerDepth(), 0);
}

void HandlerGuardTest::countsAsRunningUntilTheBoxIsClosed() {
    Fixture f;
    // Starts at -1, so a box that never opened cannot pass for one that saw 0 quits.
    int quitsWhileOpen = -1;
    f.dialogs.whileOpen = [&] {
        // A quit asked for while the box is open has to wait, since the handler still counts as
        // running: 0 quits at that moment, 1 once run has returned.
        f.state.requestQuit();
        quitsWhileOpen = f.quits;
    };
    f.guard.run([] { throw ToolkitError("Bitmap ist ungültig"); });
    QCOMPARE(quitsWhileOpen, 0);
    QCOMPARE(f.quits, 1);
}

void HandlerGuardTest::failingBoxDoesNotEscape() {
    Fixture f;
    // Even an error thrown while reporting an error must stay inside the guard; in the running
    // program it would escape into the event loop.
    f.dialogs.whileOpen = [] { throw std::bad_alloc(); };
    bool escaped = false;
    try {
        f.guard.run([] { throw ToolkitError("Bitmap ist ungültig"); });
    } catch (...) {
        escaped = true;
    }
    QVERIFY(!escaped);
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.state.handlerDepth(), 0);
}

// Needs no display: the dialogs are fakes, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(HandlerGuardTest)
#include "handler_guard_test.moc"
