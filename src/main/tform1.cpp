// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/tform1.h"

#include "game/evaluate_guess.h"
#include "game/texts.h"
#include "pacing/delay.h"
#include "pacing/wave.h"
#include "platform/desktop/program_fonts.h"
#include "platform/desktop/window_placement.h"
#include "platform/files/text_codec.h"
#include "ui_form1.h"

#include <QCloseEvent>
#include <QStyle>

// The embedded pictures live in a static library, so their registration must be pulled in.
static void InitFormResources() {
    // The macro declares a function of its own, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(form);
}

namespace {

// These captions are also state: GameRunning compares the button's text with Starten, ampersand
// included.
const QString Starten = QStringLiteral("&Starten");
const QString Raten = QStringLiteral("&Raten");

} // namespace

// Builds the controls, wires their signals to the handlers and only then runs FormCreate. The
// state and the services are used by the handlers long after this returns, so both must outlive
// the window.
TForm1::TForm1(game::GameState& state, const Services& services, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), state_(state), services_(services) {
    InitFormResources();
    // The font first, so that the controls are laid out once and in the one font the window
    // draws with; the program's font configuration holds that family (ProgramFonts).
    QFont font(platform::ProgramFontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    ui_->setupUi(this);
    // setupUi has just created these widgets; everything below reaches them through the members.
    Image1 = ui_->Image1;
    StatusBar1 = ui_->StatusBar1;
    Image2 = ui_->Image2;
    Image3 = ui_->Image3;
    Image4 = ui_->Image4;
    BitBtn1 = ui_->BitBtn1;
    BitBtn2 = ui_->BitBtn2;
    BitBtn3 = ui_->BitBtn3;
    Image5 = ui_->Image5;

    // Settings a .ui form cannot express: the frame's buttons, the colours.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    platform::KeepUnmaximised(*this);
    QPalette yellow = ui_->canvas->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    // The viewport is coloured as well as the canvas, so that any part of it the canvas does not
    // cover is yellow too.
    ui_->scrollArea->viewport()->setPalette(yellow);
    ui_->scrollArea->viewport()->setAutoFillBackground(true);
    ui_->canvas->setPalette(yellow);
    ui_->canvas->setAutoFillBackground(true);
    StatusBar1->setText(platform::FromWindows1252(game::texts::CreditLine));

    // Every click, mouse press and typed digit below goes through guard.run. The lambdas capture
    // the guard object itself through this reference, so they stay valid after the constructor has
    // returned.
    auto& guard = services_.guard;
    connect(BitBtn1, &QAbstractButton::clicked, this,
            [this, &guard] { guard.run([this] { BitBtn1Click(BitBtn1); }); });
    connect(BitBtn2, &QAbstractButton::clicked, this,
            [this, &guard] { guard.run([this] { BitBtn2Click(BitBtn2); }); });
    connect(BitBtn3, &QAbstractButton::clicked, this,
            [this, &guard] { guard.run([this] { BitBtn3Click(BitBtn3); }); });
    connect(Image1, &platform::PictureControl::mouseDown, this, [this, &guard](auto button) {
        guard.run([this, button] { Zahl1Click(Image1, button); });
    });
    connect(Image2, &platform::PictureControl::mouseDown, this, [this, &guard](auto button) {
        guard.run([this, button] { Zahl2Click(Image2, button); });
    });
    connect(Image3, &platform::PictureControl::mouseDown, this, [this, &guard](auto button) {
        guard.run([this, button] { Zahl3Click(Image3, button); });
    });
    // Typing a digit on a dial that has the focus sets it (only with assistive technology).
    const std::pair<platform::PictureControl*, int32_t game::GameState::*> dials[] = {
        {Image1, &game::GameState::DialDigit1},
        {Image2, &game::GameState::DialDigit2},
        {Image3, &game::GameState::DialDigit3}};
    // The pointer to member ties each dial to its digit in the state, so one lambda serves all
    // three.
    for (auto [dial, digit] : dials) {
        connect(dial, &platform::PictureControl::digitTyped, this,
                [this, &guard, dial, digit](int typed) {
                    guard.run(
                        [this, dial, digit, typed] { TypeDial(state_.*digit, *dial, typed); });
                });
    }
    keyboard_ = std::make_unique<platform::AssistiveKeyboard>(
        QList<QWidget*>{BitBtn1, BitBtn2, BitBtn3},
        QList<platform::PictureControl*>{Image1, Image2, Image3});

    BitBtn1->setFocus();
    // Last, since a handler may count on the controls and connections being complete.
    guard.run([this] { FormCreate(this); });
}

// Defined here because deleting ui_ needs the complete Ui::TForm1, which ui_form1.h provides.
TForm1::~TForm1() = default;

void TForm1::FormCreate(QObject*) {}

// The secret is drawn first, then the caption changes, and only then do the dials reset one by
// one. The delays dispatch window events, so a handler run inside them already sees a running
// game. The attempt number and the history are reset last, after the third dial.
void TForm1::NewGame() {
    NewZahl();
    BitBtn1->setText(Raten);
    // Must follow the draw: EvaluateGuess decides a win by SecretNumber, not by the single digits.
    game::ComputeSecretNumber(state_);
    game::ResetDials(state_);
    for (auto* dial : {Image1, Image2, Image3}) {
        Wave("next", 0);
        dial->setAccessibleValue(QString()); // reset: no digit chosen yet
        dial->loadFromFile(QStringLiteral("x.bmp"));
        Delay(500);
    }
    game::ResetAttempts(state_);
}

// The window's delay serves as the pause between the digits, so events are dispatched during the
// draw too.
void TForm1::NewZahl() {
    game::NewZahl(state_, services_.random, pacing::MakeDelay(services_.ticks, services_.pump));
}

// close() does not end the program by itself; it leads to closeEvent, which asks the loop to quit.
void TForm1::BitBtn3Click(QObject*) {
    Wave("hotclik", 500);
    Wave("exit", 2000);
    close();
}

void TForm1::Zahl1Click(QObject*, platform::MouseButton Button) {
    StepDial(state_.DialDigit1, *Image1, Button);
}

void TForm1::Zahl2Click(QObject*, platform::MouseButton Button) {
    StepDial(state_.DialDigit2, *Image2, Button);
}

void TForm1::Zahl3Click(QObject*, platform::MouseButton Button) {
    StepDial(state_.DialDigit3, *Image3, Button);
}

// Left counts up and right counts down, wrapping at both ends: 9 goes to 10 and so to 0, 0 goes to
// -1 and so to 9. digit refers straight into the game state, so the next guess uses the new value.
// Without a running game the press does nothing.
void TForm1::StepDial(int32_t& digit, platform::PictureControl& dial,
                      platform::MouseButton button) {
    if (!GameRunning()) {
        return;
    }
    if (button == platform::MouseButton::Left) {
        digit += 1;
        if (digit == 10) {
            digit = 0;
        }
    }
    if (button == platform::MouseButton::Right) {
        digit -= 1;
        if (digit == -1) {
            digit = 9;
        }
    }
    ShowDial(digit, dial);
}

// Stores the typed value as it comes, without the wrapping of StepDial, so the signal has to
// deliver 0 to 9; the picture's file name is built from it.
void TForm1::TypeDial(int32_t& digit, platform::PictureControl& dial, int32_t typed) {
    if (!GameRunning()) {
        return;
    }
    digit = typed;
    ShowDial(digit, dial);
}

// Shared end of stepping and typing: the digit 7 is announced as "7" and shown with N7.bmp.
void TForm1::ShowDial(int32_t digit, platform::PictureControl& dial) {
    // Told before the picture loads: the digit counts for the guess even if its picture fails.
    dial.setAccessibleValue(QString::number(digit));
    dial.loadFromFile(QStringLiteral("N%1.bmp").arg(digit));
    Wave("laser", 1000);
}

// One button with two jobs, chosen by its caption: it starts a game when none is running and
// otherwise submits the dials as a guess.
void TForm1::BitBtn1Click(QObject*) {
    Wave("hotclik", 500);
    if (!GameRunning()) {
        NewGame();
        ShowStatus(game::texts::Greeting);
        Wave("saloon", 0);
        return;
    }

    // Both rejections return early with the caption unchanged, so the game goes on and the player
    // can correct the dials under the same attempt number.
    const game::GuessResult result = game::EvaluateGuess(state_);
    switch (result.verdict) {
    case game::GuessVerdict::RejectedDuplicateDigits:
        Wave("error", 0);
        services_.dialogs.information(
            platform::FromWindows1252(game::texts::DuplicateDigitsMessage));
        return;
    case game::GuessVerdict::RejectedLeadingZero:
        Wave("error", 0);
        services_.dialogs.information(platform::FromWindows1252(game::texts::LeadingZeroMessage));
        return;
    case game::GuessVerdict::Scored:
        break;
    }

    // Shown before the outcome is dealt with, so the last clue stays readable during the loss
    // message or the winning sound; EndLine then replaces it.
    ShowStatus(result.statusLine);
    switch (result.outcome) {
    case game::GameOutcome::Continue:
        break;
    case game::GameOutcome::Lost:
        Wave("boo", 0);
        // Names the secret while SecretNumber still holds it; the next game overwrites it.
        services_.dialogs.information(
            platform::FromWindows1252(game::texts::LossMessage(state_.SecretNumber)));
        ShowStatus(game::texts::EndLine);
        // This is what ends the game: from here the dials ignore input and the next press of the
        // button starts a new one.
        BitBtn1->setText(Starten);
        Wave("saloon", 0);
        break;
    case game::GameOutcome::Won:
        Wave("hiscore", 5000);
        ShowStatus(game::texts::EndLine);
        BitBtn1->setText(Starten);
        break;
    }
}

// Events are pumped while this waits, so other handlers may run before it returns. Callers must
// not assume that the state or the caption is unchanged afterwards.
void TForm1::Delay(int32_t Length) {
    pacing::Delay(services_.ticks, services_.pump, Length);
}

// Hands the sound code a delay built on the same ticks and pump as Delay, so waiting for a cue
// follows the same clock.
void TForm1::Wave(std::string Cue, int32_t Length) {
    pacing::Wave(services_.sound, pacing::MakeDelay(services_.ticks, services_.pump),
                 std::move(Cue), Length);
}

// The help file is set on each click, before the topic is asked for, in place of the name given at
// start-up.
void TForm1::BitBtn2Click(QObject*) {
    Wave("hotclik", 300);
    services_.programInfo.setHelpFile(QStringLiteral("game.HLP"));
    services_.programInfo.helpContext(1);
}

// Any caption other than Starten counts as a running game, so changing the button's text changes
// how the dials and the button behave.
bool TForm1::GameRunning() const {
    // The caption is the only record of a running game.
    return BitBtn1->text() != Starten;
}

void TForm1::ShowStatus(const std::string& windows1252) {
    StatusBar1->setText(platform::FromWindows1252(windows1252));
}

// The Exit button, the title bar and the termination signals all arrive here through close().
void TForm1::closeEvent(QCloseEvent* event) {
    // The window stays until the running handlers have finished; then the program ends.
    event->ignore();
    services_.loop.requestQuit();
}

// A window can be shown more than once; placed_ limits the centring to the first time, so that a
// position chosen by the player is kept.
void TForm1::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        platform::CentreOnScreen(*this);
    }
    QWidget::showEvent(event);
}
