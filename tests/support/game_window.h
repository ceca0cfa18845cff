// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real window on fakes: a virtual clock, scripted input, a recording sound service, boxes
// that are answered at once, and a secret the test chooses.
#pragma once

#include "game/game_state.h"
#include "main/program_window.h"
#include "main/tform1.h"
#include "platform/desktop/program_info.h"
#include "platform/loop/handler_guard.h"
#include "support/qt_print.h"
#include "support/virtual_clock.h"

#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Cue {
    int64_t at;
    std::string file;
    bool operator==(const Cue&) const = default;
};

class RecordingSound : public platform::SoundService {
  public:
    explicit RecordingSound(VirtualClock& clock) : clock_(clock) {}
    bool play(const char* fileName) override {
        played.push_back({clock_.ms(), fileName});
        return forward != nullptr ? forward->play(fileName) : true;
    }
    std::vector<Cue> played;
    // When set, every cue also goes to this service (a real one, say), which gives the result.
    platform::SoundService* forward = nullptr;
    std::vector<std::string> files() const;

  private:
    VirtualClock& clock_;
};

struct Box {
    int64_t at;
    std::string kind; // "information" or "error"
    QString text;
    QString statusBehind; // the status line on show while the box is open
};

class RecordingDialogs : public platform::Dialogs {
  public:
    explicit RecordingDialogs(VirtualClock& clock) : clock_(clock) {}
    void information(const QString& text) override { show("information", text); }
    void errorBox(const QString& text) override { show("error", text); }

    std::vector<Box> shown;
    int64_t openFor = 0;                 // virtual ms each box stays open
    std::function<QString()> statusText; // read while a box is open

  private:
    void show(const char* kind, const QString& text);
    VirtualClock& clock_;
};

struct HelpRequest {
    QWidget* owner;
    QString file;
    int command;
    int data;
    int64_t at;
};

class RecordingHelp : public platform::HelpService {
  public:
    explicit RecordingHelp(VirtualClock& clock) : clock_(clock) {}
    void help(QWidget* owner, const QString& file, int command, int data) override {
        requests.push_back({owner, file, command, data, clock_.ms()});
        if (forward != nullptr) {
            forward->help(owner, file, command, data);
        }
    }
    std::vector<HelpRequest> requests;
    // When set, every request also goes to this service (the real viewer, say).
    platform::HelpService* forward = nullptr;

  private:
    VirtualClock& clock_;
};

// Yields the digits of the chosen secrets, game after game.
class ChosenSecrets : public game::Generator {
  public:
    std::vector<int32_t> digits{1, 3, 4};
    void reseedFromClock() override {}
    int32_t drawBelow9() override {
        const int32_t d = digits[next_++ % digits.size()];
        return d - 1;
    }

  private:
    size_t next_ = 0;
};

// A folder of small, distinct run-time pictures, made the current directory.
class PictureFolder {
  public:
    PictureFolder();
    ~PictureFolder();
    QString path(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QImage& image) const;
    void writeBytes(const QString& name, const QByteArray& bytes) const;
    void remove(const QString& name) const;
    // "x", "N0" ... "N9" as the files were written; the window must show exactly these.
    static QImage picture(const QString& stem);

  private:
    QTemporaryDir dir_;
    QString previous_;
};

class GameWindow {
  public:
    GameWindow();

    VirtualClock clock;
    int quits = 0;
    platform::LoopState loop{[this] { ++quits; }};
    ScriptedPump pump{clock, loop};
    RecordingSound sound{clock};
    ChosenSecrets secrets;
    RecordingDialogs dialogs{clock};
    platform::HandlerGuard guard{loop, dialogs};
    RecordingHelp help{clock};
    platform::ProgramInfo programInfo{help};
    game::GameState state;
    // Wired as the program wires it.
    std::unique_ptr<ProgramWindow> program;
    TForm1* form = nullptr;

    // Input, as the player gives it.
    void click(QAbstractButton* button);
    void press(platform::PictureControl* dial, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(platform::PictureControl* dial, Qt::MouseButton button = Qt::LeftButton);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Input at a virtual time, delivered by whatever loop or pause runs then.
    void at(int64_t ms, std::function<void()> input) { pump.at(start_ + ms, std::move(input)); }
    void run() { pump.runMainLoop(); }
    int64_t elapsed() const { return clock.ms() - start_; }
    int64_t since(int64_t absolute) const { return absolute - start_; }

    // Convenience: a started game with the secret 134 and the dials set.
    void startGame();
    void setDials(int a, int b, int c);

    QString caption() const { return form->BitBtn1->text(); }
    QString status() const { return form->StatusBar1->text(); }
    // What a dial shows: "plate", "x", "N0" ... "N9", "empty" or "other".
    std::string shows(const platform::PictureControl* dial) const;
    // The cue files played since the given virtual time (relative to the start).
    std::vector<std::string> cuesSince(int64_t ms = 0) const;
    std::vector<Cue> cueTimes() const;

    PictureFolder pictures;

  private:
    int64_t start_ = 0;
};
