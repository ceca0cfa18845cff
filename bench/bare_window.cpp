// The reference for the window benchmarks: a bare Qt window of the game's size and colour,
// no form, no pictures, no text. A press anywhere loads N1.bmp from the current directory and
// shows it where the game's left dial sits, so the press figures compare like with like.
//
//   bare_window [--sdl-ms N]   keeps an SDL audio device open for the first N ms, opened as
//                              the game's sound service opens it
#include <SDL.h>
#include <SDL_mixer.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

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
    void mousePressEvent(QMouseEvent*) override {
        picture_ = QImage(QStringLiteral("N1.bmp"), "BMP");
        update(QRect(136, 88, picture_.width(), picture_.height()));
    }
    void paintEvent(QPaintEvent*) override {
        if (!picture_.isNull()) {
            QPainter(this).drawImage(QPoint(136, 88), picture_);
        }
    }

private:
    QImage picture_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int sdlMs = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--sdl-ms") == 0) {
            sdlMs = std::atoi(argv[i + 1]);
        }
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
    window.show();
    return QApplication::exec();
}
