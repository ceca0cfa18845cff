// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's one window and its event handlers.
#pragma once

#include "game/game_state.h"
#include "main/services.h"
#include "platform/accessibility/assistive_keyboard.h"
#include "platform/widgets/bitmap_button.h"
#include "platform/widgets/picture_control.h"
#include "platform/widgets/status_panel.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // The game's variables live outside the window, for the whole run.
    TForm1(game::GameState& state, const Services& services, QWidget* parent = nullptr);
    // Defined out of line because Ui::TForm1 is only declared here, and unique_ptr needs the
    // complete type to delete it.
    ~TForm1() override;

    // The controls, as the window description names them.
    platform::PictureControl* Image1;
    platform::StatusPanel* StatusBar1;
    platform::PictureControl* Image2;
    platform::PictureControl* Image3;
    platform::PictureControl* Image4;
    platform::BitmapButton* BitBtn1;
    platform::BitmapButton* BitBtn2;
    platform::BitmapButton* BitBtn3;
    platform::PictureControl* Image5;

    void FormCreate(QObject* Sender);
    void NewGame();
    void NewZahl();
    void BitBtn3Click(QObject* Sender);
    // A dial's accessible actions emit mouseDown with a button too: Left for increase, Right for
    // decrease.
    void Zahl1Click(QObject* Sender, platform::MouseButton Button);
    void Zahl2Click(QObject* Sender, platform::MouseButton Button);
    void Zahl3Click(QObject* Sender, platform::MouseButton Button);
    void BitBtn1Click(QObject* Sender);
    // A pause through pacing::Delay keeps dispatching events, so another handler can run nested
    // inside the waiting one and change the state before it resumes.
    void Delay(int32_t Length);
    void Wave(std::string Cue, int32_t Length);
    void BitBtn2Click(QObject* Sender);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Takes digit by reference, so a step can write straight to the caller's variable; ShowDial
    // gets a copy and cannot.
    void StepDial(int32_t& digit, platform::PictureControl& dial, platform::MouseButton button);
    void TypeDial(int32_t& digit, platform::PictureControl& dial, int32_t typed);
    void ShowDial(int32_t digit, platform::PictureControl& dial);
    void ShowStatus(const std::string& windows1252);
    bool GameRunning() const;

    std::unique_ptr<Ui::TForm1> ui_;
    game::GameState& state_;
    Services services_;
    bool placed_ = false;
    // Declared last and so destroyed first: its destructor removes the activation observer before
    // the other members go and before QWidget deletes its children.
    std::unique_ptr<platform::AssistiveKeyboard> keyboard_;
};
