// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real message boxes: title, icon, text, buttons, owner, modality and placement, and how
// an open box answers the program's end.
#include "platform/desktop/program_info.h"
#include "platform/files/text_codec.h"
#include "platform/loop/loop_state.h"
#include "platform/widgets/qt_dialogs.h"

#include "game/texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using platform::QtDialogs;

namespace {

// Filled while the box is open and checked after it has closed. Several defaults are the opposite
// of what the tests expect (okHasIcon is true, modality is NonModal), so a box that was not
// inspected fails the checks instead of passing them.
struct BoxSeen {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::Alignment alignment;
    QList<QMessageBox::StandardButton> buttons;
    bool okIsDefault = false;
    bool okIsEscape = false;
    Qt::WindowModality modality = Qt::NonModal;
    QPoint centreOffset; // box centre minus screen centre
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    QString okText;
    bool okHasIcon = true;
    int okCentreOffset = 0; // OK's centre minus the box's, across
};

// Needs a box that is already shown: the native window exists by then, and the frame and button
// positions are final.
BoxSeen Inspect(QMessageBox* box) {
    BoxSeen seen;
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    seen.text = box->text();
    seen.format = box->textFormat();
    // The name Qt gives the label with the text. If it is not found, the alignment stays empty and
    // the check for AlignLeft fails.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        seen.alignment = label->alignment();
    }
    for (QAbstractButton* button : box->buttons()) {
        seen.buttons.append(box->standardButton(button));
    }
    // Null when the box has no OK button; the fields about OK then keep their defaults.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    seen.okIsDefault = ok != nullptr && box->defaultButton() == ok;
    seen.okIsEscape = ok != nullptr && box->escapeButton() == ok;
    seen.modality = box->windowModality();
    // Measured with the window frame, against the part of the screen that panels leave free.
    seen.centreOffset = box->frameGeometry().center() - box->screen()->availableGeometry().center();
    seen.parent = box->parentWidget();
    seen.transientParent = box->windowHandle()->transientParent();
    if (ok != nullptr) {
        seen.okText = ok->text();
        seen.okHasIcon = !ok->icon().isNull();
        // The button sits in a nested layout, so its centre is first mapped to the box's
        // coordinates. A result of 0 means exactly centred across.
        seen.okCentreOffset = ok->mapTo(box, ok->rect().center()).x() - box->rect().center().x();
    }
    return seen;
}

// Calls, once a message box is open, inspect and then close on it, from the event loop that
// the box runs.
class BoxWatcher : public QObject {
  public:
    // This and close have to be set before the box opens, as calling an empty std::function
    // throws. Setting them after construction is early enough, because the timer fires just when
    // an event loop runs.
    std::function<void(QMessageBox*)> whileOpen;
    std::function<void(QMessageBox*)> close;

    BoxWatcher() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Also skips the case where nothing modal is open or the modal widget is no message
            // box: the cast gives null, and the timer tries again 10 ms later.
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // Stopped before the callbacks, since they may run an event loop of their own and the
            // timer would call them again from inside. One watcher thus serves one box.
            timer_.stop();
            whileOpen(box);
            close(box);
        });
        timer_.start();
    }

  private:
    QTimer timer_;
};

// A style like the desktops' that put icons on dialog buttons.
class IconButtonsStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // Answers this one hint itself and leaves the others to the base style.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// ProgramInfo is constructed with a help service; these tests ask for no help, so this one does
// nothing.
class NoHelp : public platform::HelpService {
  public:
    void help(QWidget*, const QString&, int, int) override {}
};

// The program's own wiring: its title and main window.
struct Owned {
    // The members are initialised in this order, and it matters: programInfo is built from help,
    // and dialogs from programInfo and loop.
    NoHelp help;
    platform::ProgramInfo programInfo{help};
    platform::LoopState loop{[] {}};
    QWidget window;
    QtDialogs dialogs{programInfo, loop};
    bool exposed = false;

    Owned() {
        programInfo.setTitle(QStringLiteral("Krimpo Version 1.0"));
        programInfo.setMainWindow(&window);
        window.resize(300, 200);
        // Into the corner, so that a box centred on this window can be told from one centred on
        // the screen.
        window.move(0, 0);
        window.show();
        // Kept in a field because ASSERT cannot be used in a constructor. Tests check it before
        // they open a box.
        exposed = QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

TEST(QtDialogs, InformationBox) {
    // Makes the check for an icon-free OK button meaningful, since this style asks for icons. The
    // application takes ownership of the style, and it stays set for tests that run later in the
    // same process.
    QApplication::setStyle(new IconButtonsStyle);
    BoxSeen seen;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox* box) { seen = Inspect(box); };
    watcher.close = [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); };

    Owned owned;
    ASSERT_TRUE(owned.exposed);
    // Returns once the box is closed. The watcher runs inside this call, so seen is complete when
    // the checks begin.
    owned.dialogs.information(platform::FromWindows1252(game::texts::LeadingZeroMessage));

    ASSERT_EQ(seen.title, QStringLiteral("Information"));
    ASSERT_EQ(seen.icon, QMessageBox::Information);
    ASSERT_EQ(seen.text, QStringLiteral("Oh - vergaß ich zu erwähnen,\n"
                                        "das meine ausgedachte Zahl\n"
                                        "nicht mit einer NULL beginnt ?"));
    ASSERT_EQ(seen.format, Qt::PlainText);
    // Tested as a flag, because the alignment may carry a vertical part as well.
    ASSERT_TRUE(seen.alignment & Qt::AlignLeft);
    ASSERT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    ASSERT_TRUE(seen.okIsDefault);
    ASSERT_TRUE(seen.okIsEscape);
    ASSERT_EQ(seen.modality, Qt::ApplicationModal);
    // Centred on the screen, not on the main window in its corner, once laid out.
    ASSERT_TRUE(seen.centreOffset.manhattanLength() <= 2)
        << QString("%1,%2").arg(seen.centreOffset.x()).arg(seen.centreOffset.y()).toStdString();
    ASSERT_EQ(seen.okText, QStringLiteral("OK"));
    ASSERT_FALSE(seen.okHasIcon);
    // One pixel of tolerance, as centres of odd and even widths round differently.
    ASSERT_TRUE(qAbs(seen.okCentreOffset) <= 1)
        << QString::number(seen.okCentreOffset).toStdString();
}

TEST(QtDialogs, InformationBlocksTheMainWindowButRepaintsIt) {
    // Counts its paint events, which shows whether the window is still redrawn behind the box.
    struct Window : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } window;
    window.resize(300, 200);
    // Away from the screen's centre, where the box opens.
    window.move(0, 0);
    auto* button = new QPushButton("&Starten", &window);
    // Covers x 10 to 89 and y 10 to 34, so the clicks at (30, 20) hit it.
    button->setGeometry(10, 10, 80, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    int paintsWhileOpen = 0;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox*) {
        // Sent to the native window, where Qt applies the modal block. The button must not see
        // this click.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
        const int before = window.paints;
        window.update();
        // A failure here leaves just the lambda; paintsWhileOpen then stays 0 and the check after
        // the box fails too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints > before; }));
        paintsWhileOpen = window.paints - before;
    };
    watcher.close = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };

    // Built without program info or loop state, so this test also covers the default constructor.
    QtDialogs dialogs;
    dialogs.information(QStringLiteral("Zwei\rZeilen"));
    ASSERT_EQ(clicks, 0);
    ASSERT_TRUE(paintsWhileOpen > 0);

    // Closed, the window takes clicks again.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
    // Exactly 1: the click made while the box was open was dropped, not delivered late.
    ASSERT_EQ(clicks, 1);
}

TEST(QtDialogs, ErrorBox) {
    BoxSeen seen;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox* box) { seen = Inspect(box); };
    // Return presses the default button, so the box closes without a click on OK.
    watcher.close = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };

    Owned owned;
    ASSERT_TRUE(owned.exposed);
    owned.dialogs.errorBox(QStringLiteral("Kann Datei x.bmp nicht öffnen."));

    // An error carries the program's title, whereas the information box has a fixed one.
    ASSERT_EQ(seen.title, QStringLiteral("Krimpo Version 1.0"));
    ASSERT_EQ(seen.icon, QMessageBox::Critical);
    ASSERT_EQ(seen.text, QStringLiteral("Kann Datei x.bmp nicht öffnen."));
    ASSERT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    ASSERT_EQ(seen.modality, Qt::ApplicationModal);
    ASSERT_EQ(seen.okText, QStringLiteral("OK"));
    ASSERT_FALSE(seen.okHasIcon);
}

TEST(QtDialogs, OwnedBoxesBelongToTheMainWindow) {
    Owned owned;
    ASSERT_TRUE(owned.exposed);
    for (const bool error : {false, true}) {
        BoxSeen seen;
        // A new watcher for each round, because its timer stops at the first box it finds.
        BoxWatcher watcher;
        watcher.whileOpen = [&](QMessageBox* box) { seen = Inspect(box); };
        watcher.close = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
        if (error) {
            owned.dialogs.errorBox(QStringLiteral("Bitmap ist ungültig."));
        } else {
            owned.dialogs.information(QStringLiteral("Zeile"));
        }
        ASSERT_EQ(seen.parent, &owned.window);
        // What X11's WM_TRANSIENT_FOR and Wayland's xdg_toplevel.set_parent are made from.
        ASSERT_EQ(seen.transientParent, owned.window.windowHandle());
        ASSERT_EQ(seen.title,
                  error ? QStringLiteral("Krimpo Version 1.0") : QStringLiteral("Information"));
    }
}

TEST(QtDialogs, ClosingTheMainWindowClosesTheBoxAsIfOk) {
    Owned owned;
    ASSERT_TRUE(owned.exposed);
    bool closedByOk = false;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox* box) {
        // Tells a box closed through its OK button from one that merely disappeared: closedByOk
        // stays false unless the box reports OK as clicked.
        QObject::connect(box, &QMessageBox::buttonClicked, [&closedByOk, box](QAbstractButton* b) {
            closedByOk = box->standardButton(b) == QMessageBox::Ok;
        });
    };
    // What a termination signal does: the program closes its main window.
    watcher.close = [&](QMessageBox*) { owned.window.close(); };
    QElapsedTimer open;
    open.start();
    owned.dialogs.information(QStringLiteral("Zeile"));
    ASSERT_TRUE(closedByOk);
    // Bounds the time the call may take, so a box that lingers after the window has closed fails.
    ASSERT_TRUE(open.elapsed() < 2000);
    ASSERT_TRUE(QApplication::activeModalWidget() == nullptr);
}

TEST(QtDialogs, NoBoxOpensOnceTheProgramIsEnding) {
    Owned owned;
    ASSERT_TRUE(owned.exposed);
    // Comes before both calls below, which must then return without showing anything.
    owned.loop.requestQuit();
    int opened = 0;
    BoxWatcher watcher;
    watcher.whileOpen = [&](QMessageBox*) { ++opened; };
    // Not expected to run. If a box does open, this closes it, so the test fails on the count
    // instead of hanging.
    watcher.close = [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); };
    owned.dialogs.information(QStringLiteral("Zeile"));
    owned.dialogs.errorBox(QStringLiteral("Fehler."));
    // Gives the 10 ms timer several chances to notice a box that was opened without blocking the
    // caller.
    QTest::qWait(50);
    ASSERT_EQ(opened, 0);
}

// Where a click gave the keyboard to the main window (Wayland), the keys still reach the box.
TEST(QtDialogs, ReturnOnTheBlockedMainWindowClosesTheBox) {
    Owned owned;
    ASSERT_TRUE(owned.exposed);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        BoxWatcher watcher;
        watcher.whileOpen = [](QMessageBox*) {};
        watcher.close = [&](QMessageBox* box) {
            // Shortcuts wait for a window of the program's to be active, as a player's key
            // does; a loaded machine can show the box before the platform makes it so.
            EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }));
            // Goes to the main window, not to the box, although the box blocks that window.
            QTest::keyClick(owned.window.windowHandle(), key);
            // A lost key fails the test rather than holding it until its time limit.
            QTimer::singleShot(3000, box, [box, key] {
                ADD_FAILURE() << "the box stayed open after key " << key;
                // Ends the box so that information() returns and the loop goes on. The timer is
                // tied to the box and does not fire once the box is destroyed.
                box->done(QMessageBox::Ok);
            });
        };
        QElapsedTimer open;
        open.start();
        owned.dialogs.information(QStringLiteral("Zeile"));
        // Below the 3000 ms of the fallback, so a box closed by the fallback fails here as well.
        ASSERT_TRUE(open.elapsed() < 2000);
    }
}
