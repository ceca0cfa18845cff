// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What assistive technology sees of the window and can do with it: names and roles, the dials'
// digits and steps, the status line, the buttons and the message boxes. That changes reach a
// screen reader as events is checked over AT-SPI, in the end-to-end test: Qt only sends them
// while a screen reader listens.
#include "platform/widgets/qt_dialogs.h"
#include "support/game_window.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Finds the object's interface, which Qt keeps in its cache: asking twice gives the same pointer,
// and the caller must not delete it. A missing one fails the test but does not stop it, so null
// can come back.
QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (iface == nullptr) {
        ADD_FAILURE() << "no accessible interface for " << object->objectName().toStdString();
    }
    return iface;
}

// Every interface below the given one, depth first.
std::vector<QAccessibleInterface*> Tree(QAccessibleInterface* root) {
    std::vector<QAccessibleInterface*> all;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        all.push_back(child);
        // The child goes in before everything below it. The root itself is not part of the result.
        const auto below = Tree(child);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

// Fixture with a game window of its own, in which accessibility actions run on the same virtual
// clock as mouse presses.
class Accessibility : public ::testing::Test {
  protected:
    // Schedules the action for the present moment instead of calling it directly, so it arrives as
    // an event would; run() then carries the clock through the handler's pause.
    void act(platform::PictureControl* dial, const QString& action) {
        w.at(w.elapsed(),
             [dial, action] { Accessible(dial)->actionInterface()->doAction(action); });
        w.run();
    }

    GameWindow w;
    TForm1& f = *w.form;
};

const QString Increase = QAccessibleActionInterface::increaseAction();
const QString Decrease = QAccessibleActionInterface::decreaseAction();

TEST_F(Accessibility, EveryControlIsInTheTreeWithItsNameAndRole) {
    struct Case {
        QWidget* control;
        QAccessible::Role role;
        QString name;
    };
    // The buttons' names are their captions without the "&", which marks the access key and should
    // not be read out.
    const Case cases[] = {
        {f.Image1, QAccessible::Dial, "Ziffer 1"},
        {f.Image2, QAccessible::Dial, "Ziffer 2"},
        {f.Image3, QAccessible::Dial, "Ziffer 3"},
        {f.Image4, QAccessible::Graphic, "Gastgeberin"},
        {f.Image5, QAccessible::Graphic, "Krimpo"},
        {f.BitBtn1, QAccessible::PushButton, "Starten"},
        {f.BitBtn2, QAccessible::PushButton, "Hilfe"},
        {f.BitBtn3, QAccessible::PushButton, "Exit"},
        {f.StatusBar1, QAccessible::StatusBar, f.StatusBar1->text()},
    };
    QAccessibleInterface* window = Accessible(&f);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), " Krimpo Version 1.0");
    const auto tree = Tree(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        QAccessibleInterface* iface = Accessible(c.control);
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        // A control can have an interface and still be out of reach from the window, where a
        // screen reader starts. Comparing pointers works because both ways lead to the same cached
        // interface.
        EXPECT_NE(std::find(tree.begin(), tree.end(), iface), tree.end()) << "not in the tree";
    }
    // The label that draws the status line is not read a second time.
    EXPECT_EQ(Accessible(f.StatusBar1)->childCount(), 0);
    // Pictures are not dials: nothing to step, no value.
    for (QWidget* picture : {f.Image4, f.Image5}) {
        EXPECT_FALSE(Accessible(picture)->actionInterface()->actionNames().contains(Increase));
        // Without a value interface the pictures are not offered as something that can be set or
        // read as a number.
        EXPECT_EQ(Accessible(picture)->valueInterface(), nullptr);
    }
}

TEST_F(Accessibility, DialActionsStepAsTheMouseButtonsDo) {
    w.startGame();
    for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
        QAccessibleInterface* iface = Accessible(dial);
        EXPECT_EQ(iface->text(QAccessible::Value), "") << "no digit chosen after the start";
        // An invalid value rather than 0, since 0 is itself a digit the dial can show.
        EXPECT_FALSE(iface->valueInterface()->currentValue().isValid());
        EXPECT_EQ(iface->actionInterface()->actionNames(), QStringList({Increase, Decrease}));
    }

    struct Step {
        platform::PictureControl* dial;
        QString action;
        int digit;
    };
    // The steps build on one another: the first dial goes 1, 2, 1, while the second goes down from
    // 0, wraps to 9 and then reaches 8.
    const Step steps[] = {
        {f.Image1, Increase, 1}, {f.Image1, Increase, 2}, {f.Image1, Decrease, 1},
        {f.Image2, Decrease, 9}, {f.Image2, Decrease, 8}, {f.Image3, Increase, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE((s.dial->objectName() + u' ' + s.action).toStdString());
        // Sounds and clock carry on from step to step, so each step is measured against its own
        // starting point.
        const auto cues = w.sound.played.size();
        const int64_t before = w.elapsed();
        act(s.dial, s.action);
        // The window's own handler ran: digit, picture, sound and pause as for a mouse press.
        EXPECT_EQ(w.shows(s.dial), "N" + std::to_string(s.digit));
        ASSERT_EQ(w.sound.played.size(), cues + 1);
        EXPECT_EQ(w.sound.played.back().file, "laser.wav");
        // The action lasts as long as the handler's pause after the cue.
        EXPECT_EQ(w.elapsed() - before, 1000);
        QAccessibleInterface* iface = Accessible(s.dial);
        EXPECT_EQ(iface->text(QAccessible::Value), QString::number(s.digit));
        EXPECT_EQ(iface->valueInterface()->currentValue(), QVariant(s.digit));
    }
    // The game's own digits agree with what the dials reported last: 1, 8 and 1.
    EXPECT_EQ(w.state.DialDigit1, 1);
    EXPECT_EQ(w.state.DialDigit2, 8);
    EXPECT_EQ(w.state.DialDigit3, 1);

    // A won game (the secret is 134), then a new one: no digit chosen again.
    w.setDials(1, 3, 4);
    w.click(f.BitBtn1);
    w.run();
    ASSERT_EQ(w.caption(), "&Starten");
    // The dials had digits when the last game was won, so the empty values below show that the
    // start clears them.
    w.startGame();
    for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
        EXPECT_EQ(Accessible(dial)->text(QAccessible::Value), "");
    }
}

// Actions are offered before a game runs but must have no effect, just as a mouse press on the
// plates: no step, no picture, no sound and no value.
TEST_F(Accessibility, DialActionsDoNothingBeforeTheStart) {
    act(f.Image1, Increase);
    act(f.Image2, Decrease);
    EXPECT_EQ(w.shows(f.Image1), "plate");
    EXPECT_EQ(w.shows(f.Image2), "plate");
    EXPECT_TRUE(w.sound.played.empty());
    EXPECT_EQ(Accessible(f.Image1)->text(QAccessible::Value), "");
}

TEST_F(Accessibility, StatusLineReadsAsItsText) {
    // Fetched once and read again after each change of the line, so its text must come from the
    // status bar as it is now and not from a copy made here.
    QAccessibleInterface* status = Accessible(f.StatusBar1);
    w.startGame();
    EXPECT_EQ(
        status->text(QAccessible::Name),
        QString::fromUtf8("Okay - ich habe mir eine Zahl ausgedacht - nun rate mal schön ..."));
    // Name and value carry the same text, so it is found whichever of the two a screen reader asks
    // for.
    EXPECT_EQ(status->text(QAccessible::Value), status->text(QAccessible::Name));

    w.setDials(1, 2, 3);
    w.click(f.BitBtn1);
    w.run();
    EXPECT_TRUE(status->text(QAccessible::Name).startsWith("Versuch Nr.1  -> "))
        << status->text(QAccessible::Name).toStdString();
}

// Goes through Qt's own press action instead of the fixture's click, and so has to wait in real
// time.
TEST_F(Accessibility, ButtonPressActionClicksTheButton) {
    QAccessibleInterface* starten = Accessible(f.BitBtn1);
    ASSERT_TRUE(starten->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    starten->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The click may take effect only after Qt's event loop has run. Up to 100 waits of 10 ms give
    // it about a second, and the loop ends as soon as the caption has changed.
    for (int i = 0; i < 100 && w.caption() != "&Raten"; ++i) {
        QTest::qWait(10);
    }
    EXPECT_EQ(w.caption(), "&Raten");
    // The accessible name follows the new caption, again without the "&".
    EXPECT_EQ(Accessible(f.BitBtn1)->text(QAccessible::Name), "Raten");
}

// The real boxes, as the program shows them: their text is readable in the tree.
TEST_F(Accessibility, MessageBoxTextIsReadable) {
    platform::QtDialogs dialogs;
    QString role;
    QStringList texts;
    // Queued before the box opens, because information() does not return while the box is up. The
    // timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        QAccessibleInterface* iface = Accessible(box);
        role = QString::number(iface->role());
        // Read while the box is open; the texts are copied out, as the interfaces cannot be relied
        // on once it has closed.
        for (QAccessibleInterface* child : Tree(iface)) {
            texts << child->text(QAccessible::Name);
        }
        // Ends the modal loop. Without it the call below would wait for a user.
        box->close();
    });
    dialogs.information(QStringLiteral("Erste Zeile\rzweite Zeile"));
    EXPECT_EQ(role, QString::number(QAccessible::AlertMessage));
    // The carriage return in the message has become a line feed, so the text reads as two lines.
    EXPECT_TRUE(texts.contains("Erste Zeile\nzweite Zeile")) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains("OK")) << texts.join(u'|').toStdString();
}

} // namespace
