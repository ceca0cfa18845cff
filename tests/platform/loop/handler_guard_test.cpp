// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The handler guard: what an escaping error ends, what the error box says.
#include "platform/loop/handler_guard.h"
#include "platform/toolkit_error.h"

#include "support/qt_print.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using platform::Dialogs;
using platform::HandlerGuard;
using platform::LoopState;
using platform::ToolkitError;

namespace {

using rows::PrintTo;

// Records the boxes instead of showing them, so a guard's run ends without a user. Information
// texts get a prefix, which keeps them from passing for error boxes in the comparisons.
struct FakeDialogs : Dialogs {
    QStringList boxes;
    // The list belongs to the test and has to outlive the guard's runs.
    QStringList* journal = nullptr; // when set, boxes are logged there too, in order
    // Runs inside errorBox, so to the guard the box is still open. It may call back into the loop
    // state or throw.
    std::function<void()> whileOpen;

    void information(const QString& text) override { boxes.append("information: " + text); }
    void errorBox(const QString& text) override {
        // Noted before whileOpen runs, so a box whose callback throws is still counted.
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
    int quits = 0;
    // The callback keeps this Fixture's address, so the object has to stay where it was built.
    // State and dialogs are declared before the guard because its construction uses them.
    LoopState state{[this] { ++quits; }};
    FakeDialogs dialogs;
    HandlerGuard guard{state, dialogs};
};

// A handler and the boxes it should lead to; an empty list means that none may appear.
struct Report {
    const char* name;
    std::function<void()> handler;
    QStringList boxes;
};

class ReportsWithFullStop : public testing::TestWithParam<Report> {};

TEST_P(ReportsWithFullStop, TheBoxSaysWhatEscaped) {
    Fixture f;
    f.guard.run(GetParam().handler);
    ASSERT_EQ(f.dialogs.boxes, GetParam().boxes);
    // The depth is back at 0 after a throw as well as after a normal return.
    ASSERT_EQ(f.state.handlerDepth(), 0);
}

// The full stop is added whatever the text ends in: "Stream-Read-Fehler " becomes
// "Stream-Read-Fehler ." and "Schon zu Ende." gets a second one. A thrown 42 carries no text, so a
// fixed message takes its place.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReportsWithFullStop,
    testing::Values(Report{"Returns", [] {}, QStringList{}},
                    Report{"MissingPicture",
                           [] { throw ToolkitError("Kann Datei x.bmp nicht öffnen"); },
                           QStringList{"Kann Datei x.bmp nicht öffnen."}},
                    Report{"EndsInABlank", [] { throw ToolkitError("Stream-Read-Fehler "); },
                           QStringList{"Stream-Read-Fehler ."}},
                    Report{"EndsInAFullStop", [] { throw ToolkitError("Schon zu Ende."); },
                           QStringList{"Schon zu Ende.."}},
                    Report{"StandardException", [] { throw std::out_of_range("Index außerhalb"); },
                           QStringList{"Index außerhalb."}},
                    Report{"NotAnException", [] { throw 42; }, QStringList{"Unbekannter Fehler."}}),
    rows::Name<Report>);

TEST(HandlerGuard, HandlerEndsAtTheThrowKeepingEarlierSteps) {
    Fixture f;
    QStringList steps;
    f.guard.run([&] {
        steps << "caption set";
        throw ToolkitError("Bitmap ist ungültig");
        steps << "after the load"; // NOLINT: unreachable on purpose
    });
    ASSERT_EQ(steps, QStringList{"caption set"});
    ASSERT_EQ(f.dialogs.boxes, QStringList{"Bitmap ist ungültig."});

    // The next handler runs normally.
    f.guard.run([&] { steps << "next handler"; });
    // The outer parentheses keep the preprocessor from splitting the list at its comma into
    // further macro arguments.
    ASSERT_EQ(steps, (QStringList{"caption set", "next handler"}));
    ASSERT_EQ(f.dialogs.boxes.size(), 1);
}

// The shared journal fixes the order: the inner error is reported before the inner run returns,
// and the outer handler then goes on as if nothing had been thrown. The depth goes from 1 to 2 and
// back to 1.
TEST(HandlerGuard, NestedFailureEndsOnlyTheInnerHandler) {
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
    ASSERT_EQ(journal,
              (QStringList{"outer begins", "inner begins at depth 2",
                           "box: Kann Datei N3.bmp nicht öffnen.", "outer goes on at depth 1"}));
    ASSERT_EQ(f.dialogs.boxes.size(), 1);
    ASSERT_EQ(f.state.handlerDepth(), 0);
}

TEST(HandlerGuard, CountsAsRunningUntilTheBoxIsClosed) {
    Fixture f;
    // Starts at -1 so that the 0 expected below also proves that the box was opened.
    int quitsWhileOpen = -1;
    // A quit asked for while the box is open has to wait, since the failed handler still counts as
    // running. The count is 0 inside the box and 1 once run() has returned.
    f.dialogs.whileOpen = [&] {
        f.state.requestQuit();
        quitsWhileOpen = f.quits;
    };
    f.guard.run([] { throw ToolkitError("Bitmap ist ungültig"); });
    ASSERT_EQ(quitsWhileOpen, 0);
    ASSERT_EQ(f.quits, 1);
}

// Here the reporting itself fails. The guard swallows that error too, does not try a second box,
// and still brings the depth back to 0.
TEST(HandlerGuard, FailingBoxDoesNotEscape) {
    Fixture f;
    f.dialogs.whileOpen = [] { throw std::bad_alloc(); };
    bool escaped = false;
    try {
        f.guard.run([] { throw ToolkitError("Bitmap ist ungültig"); });
    } catch (...) {
        escaped = true;
    }
    ASSERT_FALSE(escaped);
    ASSERT_EQ(f.dialogs.boxes.size(), 1);
    ASSERT_EQ(f.state.handlerDepth(), 0);
}

} // namespace

namespace {

// Whoever listens for a handler's return hears every return, in the order they subscribed,
// after any quit the return let through; one that leaves, even during a return, hears no
// more, and one that joins during a return hears the next.
TEST(LoopState, EveryListenerHearsEachHandlerReturnAfterTheQuit) {
    QStringList heard;
    LoopState state([&] { heard.append("quit"); });
    // Declared ahead of its listener because the first listener captures it by reference and reads
    // the id only when a handler returns.
    LoopState::HookId second = 0;
    const LoopState::HookId first = state.onHandlerReturn([&] {
        heard.append("first");
        // Removed during the return and before its turn, so "second" is not heard even this once.
        state.removeHandlerReturn(second);
    });
    second = state.onHandlerReturn([&] { heard.append("second"); });
    LoopState::HookId late = 0;
    state.onHandlerReturn([&] {
        heard.append("third");
        // 0 means not yet subscribed, so later returns do not add the listener again.
        if (late == 0) {
            late = state.onHandlerReturn([&] { heard.append("late"); });
        }
    });
    {
        // The end of this block is the handler's return. The quit requested inside is held until
        // then and is heard ahead of the listeners.
        const LoopState::HandlerScope handler(state);
        state.requestQuit();
    }
    EXPECT_EQ(heard, QStringList({"quit", "first", "third"}));
    heard.clear();
    state.removeHandlerReturn(first);
    { const LoopState::HandlerScope handler(state); }
    // "first" was removed between the two returns, and "late", which joined during the previous
    // one, now has its turn after "third".
    EXPECT_EQ(heard, QStringList({"third", "late"}));
}

} // namespace
