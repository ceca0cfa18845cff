// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reference for the window benchmarks: a bare Qt window of the game's size and colour,
// no form, no pictures, no text. A press anywhere loads N1.bmp from the current directory and
// shows it where the game's left dial sits, so the press figures compare like with like.
//
//   bare_window [--sdl-ms N] [--text]
//     --sdl-ms N   keeps an SDL audio device open for the first N ms, opened as the game's
//                  sound service opens it
//     --text       adds one line of text, as the game's status line, to tell what drawing
//                  any text at all costs
#include <SDL.h>
#include <SDL_mixer.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

class Bare : public QWidget {
  public:
    Bare() {
        setWindowTitle(QStringLiteral("bare window"));
        setFixedSize(435, 273);
        QPalette yellow = palette();
        yellow.setColor(QPalette::Window, QColor(255, 255, 0));
        setPalette(yellow);
        setAutoFillBackground(true);
    }

  protected:
    // Shows the picture at the game's dial nearest the press, so each press paints anew.
    void mousePressEvent(QMouseEvent* event) override {
        picture_ = QImage(QStringLiteral("N1.bmp"), "BMP");
        const int dial = std::clamp((event->position().toPoint().x() - 136) / 96, 0, 2);
        at_ = QPoint(136 + 96 * dial, 88);
        update(QRect(at_, picture_.size()));
    }
    void paintEvent(QPaintEvent*) override {
        if (!picture_.isNull()) {
            QPainter(this).drawImage(at_, picture_);
        }
    }

  private:
    QImage picture_;
    QPoint at_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int sdlMs = 0;
    bool text = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sdl-ms") == 0 && i + 1 < argc) {
            sdlMs = std::atoi(argv[i + 1]);
        }
        text = text || std::strcmp(argv[i], "--text") == 0;
    }
    if (sdlMs > 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
            Mix_OpenAudioDevice(48000, AUDIO_S16SYS, 2, 512, nullptr,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE |
                                    SDL_AUDIO_ALLOW_CHANNELS_CHANGE) == 0) {
            Mix_AllocateChannels(1);
            QTimer::singleShot(sdlMs, [] {
                Mix_CloseAudio();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            });
        }
    }
    Bare window;
    if (text) {
        auto* line = new QLabel(
            QStringLiteral(
                "Krimpo - ein kleines Zahlenratespiel  \u00a9 2026 die Krimpo-Entwickler"),
            &window);
        line->setGeometry(0, 255, 435, 18);
    }
    window.show();
    return QApplication::exec();
}
