// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Each file the game reads at run time missing or broken in turn: the eleven pictures, the
// eight sounds (on the real SDL service) and the two help files (in the real viewer). The
// game must say what the toolkit says, keep its timing, and go on.
#include "platform/sound/sdl_sound_service.h"
#include "platform/widgets/help_viewer.h"
#include "support/game_window.h"
#include "support/special_file.h"

#include <SDL_mixer.h>

#include <QDir>
#include <QFile>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using Files = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString DataDir = QStringLiteral(KRIMPO_DATA_DIR);

enum class Fault { Missing, Corrupt };

const char* Name(Fault f) {
    return f == Fault::Missing ? "missing" : "corrupt";
}

void Copy(const GameWindow& w, const QString& name) {
    QFile::remove(w.pictures.path(name));
    ASSERT_TRUE(QFile::copy(DataDir + u'/' + name, w.pictures.path(name))) << name.toStdString();
}

// ---- pictures -----------------------------------------------------------------------------

// A file that starts like a bitmap but whose headers make no sense.
QByteArray BrokenBitmap() {
    QByteArray b = "BM";
    b += QByteArray(60, '\x7f');
    return b;
}

void Break(const GameWindow& w, const QString& name, Fault fault) {
    if (fault == Fault::Missing) {
        w.pictures.remove(name);
    } else {
        w.pictures.writeBytes(name, BrokenBitmap());
    }
}

QString PictureBox(const QString& name, Fault fault) {
    return fault == Fault::Missing ? QStringLiteral("Kann Datei %1 nicht öffnen.").arg(name)
                                   : QStringLiteral("Bitmap ist ungültig.");
}

TEST(RuntimePictures, EachDigitPictureMissingOrBrokenShowsTheBoxAndTheDialKeepsItsPicture) {
    for (Fault fault : {Fault::Missing, Fault::Corrupt}) {
        for (int d = 0; d < 10; ++d) {
            SCOPED_TRACE(std::string("N") + std::to_string(d) + ".bmp " + Name(fault));
            GameWindow w;
            TForm1& f = *w.form;
            w.startGame();
            // Step to the digit before d with the files intact, then break Nd and step on.
            const int before = (d + 9) % 10;
            while (w.state.DialDigit2 != before) {
                w.press(f.Image2);
            }
            w.run();
            const std::string shown = w.shows(f.Image2);
            const QString name = QStringLiteral("N%1.bmp").arg(d);
            Break(w, name, fault);
            const auto cues = w.sound.played.size();
            const int64_t t = w.elapsed();
            w.press(f.Image2);
            w.run();
            ASSERT_EQ(w.dialogs.shown.size(), 1u);
            EXPECT_EQ(w.dialogs.shown[0].kind, "error");
            EXPECT_EQ(w.dialogs.shown[0].text, PictureBox(name, fault));
            EXPECT_EQ(w.state.DialDigit2, d) << "the digit steps all the same";
            EXPECT_EQ(w.shows(f.Image2), shown) << "the dial keeps its picture";
            EXPECT_EQ(w.sound.played.size(), cues) << "the handler ends before its cue";
            EXPECT_EQ(w.elapsed(), t);
            // Put back, the next press shows the picture again.
            w.pictures.write(name, PictureFolder::picture(name.left(2)));
            w.press(f.Image2, Qt::MiddleButton);
            w.run();
            EXPECT_EQ(w.shows(f.Image2), "N" + std::to_string(d));
        }
    }
}

TEST(RuntimePictures, BlankPictureMissingOrBrokenStopsTheStartAfterItsFirstCue) {
    for (Fault fault : {Fault::Missing, Fault::Corrupt}) {
        SCOPED_TRACE(Name(fault));
        GameWindow w;
        TForm1& f = *w.form;
        Break(w, QStringLiteral("x.bmp"), fault);
        w.click(f.BitBtn1);
        w.run();
        ASSERT_EQ(w.dialogs.shown.size(), 1u);
        EXPECT_EQ(w.dialogs.shown[0].text, PictureBox(QStringLiteral("x.bmp"), fault));
        EXPECT_EQ(w.cueTimes(), (std::vector<Cue>{{0, "hotclik.wav"}, {503, "next.wav"}}));
        for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
            EXPECT_EQ(w.shows(dial), "plate");
        }
    }
}

// Special files under the names of the pictures: each answers at once with the box the
// toolkit would show for it, and the game goes on.
using special_file::Kind;

const Kind AllSpecials[] = {Kind::Fifo, Kind::DevZero,  Kind::DevUrandom, Kind::Directory,
                            Kind::Loop, Kind::Sparse8G, Kind::Sparse2G,   Kind::OverPictureBound};

QString SpecialBox(const QString& name, Kind kind) {
    return special_file::TooLarge(kind) ? QStringLiteral("Bitmap ist ungültig.")
                                        : QStringLiteral("Kann Datei %1 nicht öffnen.").arg(name);
}

TEST(RuntimePictures, SpecialFilesAnswerAtOnceWithTheirBox) {
    for (Kind kind : AllSpecials) {
        for (const char* file : {"x.bmp", "N3.bmp"}) {
            SCOPED_TRACE(std::string(file) + " as " + special_file::Name(kind));
            GameWindow w;
            TForm1& f = *w.form;
            const QString name = QString::fromLatin1(file);
            if (name == QLatin1String("N3.bmp")) {
                w.startGame();
                while (w.state.DialDigit1 != 2) {
                    w.press(f.Image1);
                }
                w.run();
            }
            const std::string shown = w.shows(f.Image1);
            ASSERT_TRUE(special_file::Make(w.pictures.path(name), kind));
            const auto start = Clock::now();
            if (name == QLatin1String("x.bmp")) {
                w.click(f.BitBtn1);
            } else {
                w.press(f.Image1);
            }
            w.run(); // on the virtual clock: what takes time here is the load alone
            const auto took = Clock::now() - start;
            ASSERT_EQ(w.dialogs.shown.size(), 1u);
            EXPECT_EQ(w.dialogs.shown[0].text, SpecialBox(name, kind));
            EXPECT_EQ(w.shows(f.Image1), shown) << "the dial keeps its picture";
            EXPECT_LT(took, 100ms);
            // The game goes on once the file is right again.
            special_file::Remove(w.pictures.path(name));
            w.pictures.write(name, PictureFolder::picture(name.left(2)));
            w.press(f.Image1, Qt::MiddleButton);
            w.run();
            EXPECT_EQ(w.shows(f.Image1), name == QLatin1String("x.bmp") ? "N0" : "N3");
        }
    }
}

// ---- sounds -------------------------------------------------------------------------------

constexpr int16_t BellLevel = 12345;

// Counts the bell's samples in the mixer's output, on SDL's audio thread.
class BellEar {
  public:
    BellEar() { Mix_SetPostMix(&BellEar::Listen, this); }
    ~BellEar() { Mix_SetPostMix(nullptr, nullptr); }
    BellEar(const BellEar&) = delete;
    BellEar& operator=(const BellEar&) = delete;

    void reset() {
        std::lock_guard lock(mutex_);
        heard_ = 0;
    }
    long heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }

  private:
    static void Listen(void* self, Uint8* stream, int len) {
        auto* ear = static_cast<BellEar*>(self);
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        long n = 0;
        for (int i = 0; i < len / 2; ++i) {
            n += s[i] == BellLevel ? 1 : 0;
        }
        std::lock_guard lock(ear->mutex_);
        ear->heard_ += n;
    }
    std::mutex mutex_;
    long heard_ = 0;
};

// A WAV of 100 ms at the device's format, every sample at one level.
QByteArray LevelWav(int16_t level) {
    const int frames = 4800;
    QByteArray out;
    auto put = [&out](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    out += "RIFF";
    put(36 + frames * 4, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(48000, 4);
    put(48000 * 4, 4);
    put(4, 2);
    put(16, 2);
    out += "data";
    put(frames * 4, 4);
    for (int i = 0; i < frames * 2; ++i) {
        put(static_cast<uint16_t>(level), 2);
    }
    return out;
}

struct PlayCall {
    std::string file;
    bool played;
    std::chrono::milliseconds took;
    long bellSamples; // heard within 1 s after a cue whose file is the broken one
};

// Between the window and the real service: times each call and, for the broken file, waits
// to hear the bell.
class SoundProbe : public platform::SoundService {
  public:
    SoundProbe(platform::SdlSoundService& real, BellEar& ear) : real_(real), ear_(ear) {}
    std::string broken;
    std::vector<PlayCall> calls;

    bool play(const char* fileName) override {
        ear_.reset();
        const auto start = Clock::now();
        const bool played = real_.play(fileName);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        long bell = 0;
        if (fileName == broken) {
            // A tenth of the bell is plenty; the audio thread runs on its own.
            const auto end = Clock::now() + 1s;
            while ((bell = ear_.heard()) < 480 && Clock::now() < end) {
                std::this_thread::sleep_for(2ms);
            }
        }
        calls.push_back({fileName, played, took, bell});
        return played;
    }

  private:
    platform::SdlSoundService& real_;
    BellEar& ear_;
};

const char* const Sounds[] = {"hotclik", "next", "saloon", "error",
                              "hiscore", "boo",  "laser",  "exit"};

// A run that sounds every cue: a start, a refused guess, a lost game, a won one, and Exit.
void PlayEveryCue(GameWindow& w) {
    TForm1& f = *w.form;
    w.startGame();
    w.setDials(1, 1, 2);
    w.click(f.BitBtn1);
    w.run();
    w.setDials(5, 6, 7);
    for (int i = 0; i < 9; ++i) {
        w.click(f.BitBtn1);
        w.run();
    }
    w.startGame();
    w.setDials(1, 3, 4);
    w.click(f.BitBtn1);
    w.run();
    w.click(f.BitBtn3);
    w.run();
}

class RuntimeSounds : public ::testing::Test {
  protected:
    // One scenario with the given sound file missing or broken (none: all files intact).
    struct Result {
        std::vector<Cue> cues;
        std::vector<PlayCall> calls;
        size_t boxes = 0;
        int quits = 0;
        std::chrono::milliseconds wall{0};
    };

    Result runWith(const std::string& stem, Fault fault) {
        GameWindow w;
        for (const char* s : Sounds) {
            Copy(w, QString::fromLatin1(s) + ".wav");
        }
        // The bell the service falls back to, in a data folder of the test's own.
        QDir(w.pictures.path("share/sounds/freedesktop/stereo")).mkpath(".");
        QFile bell(w.pictures.path("share/sounds/freedesktop/stereo/bell.wav"));
        EXPECT_TRUE(bell.open(QIODevice::WriteOnly));
        bell.write(LevelWav(BellLevel));
        bell.close();

        const QString file = QString::fromStdString(stem) + ".wav";
        if (!stem.empty()) {
            if (fault == Fault::Missing) {
                w.pictures.remove(file);
            } else {
                // Cut inside the format block, past the RIFF and WAVE tags.
                QFile real(DataDir + u'/' + file);
                EXPECT_TRUE(real.open(QIODevice::ReadOnly));
                w.pictures.writeBytes(file, real.read(30));
            }
        }
        platform::SdlSoundService::Options options;
        options.dataDirs = w.pictures.path("share").toStdString();
        platform::SdlSoundService real(options);
        SoundProbe probe(real, ear_);
        probe.broken = stem.empty() ? std::string() : file.toStdString();
        w.sound.forward = &probe;

        const auto start = Clock::now();
        PlayEveryCue(w);
        Result r;
        r.wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        r.cues = w.cueTimes();
        r.calls = probe.calls;
        r.boxes = w.dialogs.shown.size();
        r.quits = w.quits;
        w.sound.forward = nullptr;
        return r;
    }

    BellEar ear_;
};

TEST_F(RuntimeSounds, EachSoundMissingOrBrokenKeepsTheTimingAndRingsTheBell) {
    const Result intact = runWith("", Fault::Missing);
    {
        // The scenario does sound every cue, and with every file there the device plays them.
        Files heard;
        for (const auto& c : intact.calls) {
            EXPECT_TRUE(c.played) << c.file;
            heard.push_back(c.file);
        }
        for (const char* s : Sounds) {
            EXPECT_NE(std::find(heard.begin(), heard.end(), std::string(s) + ".wav"), heard.end())
                << s;
        }
        EXPECT_EQ(intact.boxes, 2u); // the refused guess and the loss
        EXPECT_EQ(intact.quits, 1);
    }
    for (Fault fault : {Fault::Missing, Fault::Corrupt}) {
        for (const char* s : Sounds) {
            SCOPED_TRACE(std::string(s) + ".wav " + Name(fault));
            const Result r = runWith(s, fault);
            EXPECT_EQ(r.cues, intact.cues) << "the pauses do not depend on the sound";
            EXPECT_EQ(r.boxes, intact.boxes) << "a sound fault shows no box";
            EXPECT_EQ(r.quits, 1);
            int broken = 0;
            for (const auto& c : r.calls) {
                EXPECT_LT(c.took, 200ms) << c.file << " held the game";
                if (c.file == std::string(s) + ".wav") {
                    ++broken;
                    // The service reads the file on its own thread: the call can tell only
                    // that a missing one is missing.
                    if (fault == Fault::Missing) {
                        EXPECT_FALSE(c.played);
                    }
                    EXPECT_GE(c.bellSamples, 480) << "no bell for " << c.file;
                } else {
                    EXPECT_TRUE(c.played) << c.file;
                }
            }
            EXPECT_GT(broken, 0);
            EXPECT_LT(r.wall, 20s) << "nothing waited for the sound";
        }
    }
}

// ---- help files ---------------------------------------------------------------------------

QString ViewerText(const platform::HelpViewer& viewer) {
    if (viewer.window() == nullptr) {
        return QStringLiteral("(no viewer window)");
    }
    return viewer.window()->findChild<QTextBrowser*>()->toPlainText();
}

TEST(RuntimeHelp, EachHelpFileMissingOrBrokenGetsTheViewersOwnMessage) {
    struct Case {
        const char* file;
        Fault fault;
        // What the viewer says for the help button (game.HLP) and for the program's help file.
        const char* button;
        const char* program;
    };
    const Case cases[] = {
        {"game.HLP", Fault::Missing, "Die Hilfedatei „game.HLP“ wurde nicht gefunden.", "Krimpo"},
        {"game.HLP", Fault::Corrupt, "Das Thema 1 gibt es in „game.HLP“ nicht.", "Krimpo"},
        {"krimpo.hlp", Fault::Missing, "Spielregeln",
         "Die Hilfedatei „krimpo.hlp“ wurde nicht gefunden."},
        {"krimpo.hlp", Fault::Corrupt, "Spielregeln", "Das Thema 0 gibt es in „krimpo.hlp“ nicht."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + Name(c.fault));
        platform::HelpViewer viewer;
        GameWindow w;
        w.help.forward = &viewer;
        Copy(w, "game.HLP");
        Copy(w, "krimpo.hlp");
        if (c.fault == Fault::Missing) {
            w.pictures.remove(c.file);
        } else {
            // No topic headers, and bytes that are not UTF-8.
            QFile bitmap(DataDir + "/x.bmp");
            ASSERT_TRUE(bitmap.open(QIODevice::ReadOnly));
            w.pictures.writeBytes(c.file, bitmap.readAll());
        }
        w.click(w.form->BitBtn2);
        w.run();
        EXPECT_EQ(w.cuesSince(), (Files{"hotclik.wav"}));
        EXPECT_EQ(w.help.requests.size(), 1u);
        EXPECT_TRUE(w.dialogs.shown.empty()) << "the viewer reports it, not the error box";
        EXPECT_TRUE(ViewerText(viewer).contains(QString::fromUtf8(c.button)))
            << ViewerText(viewer).toStdString();
        // The program's own help file, at its contents page.
        w.programInfo.setHelpFile(QStringLiteral("krimpo.hlp"));
        w.programInfo.helpContext(0);
        EXPECT_TRUE(ViewerText(viewer).contains(QString::fromUtf8(c.program)))
            << ViewerText(viewer).toStdString();
        // The game goes on.
        w.startGame();
        EXPECT_EQ(w.caption(), "&Raten");
        w.help.forward = nullptr;
    }
}

TEST(RuntimeHelp, SpecialHelpFilesAnswerAtOnceInTheViewer) {
    for (Kind kind : AllSpecials) {
        SCOPED_TRACE(std::string("game.HLP as ") + special_file::Name(kind));
        platform::HelpViewer viewer;
        GameWindow w;
        w.help.forward = &viewer;
        ASSERT_TRUE(special_file::Make(w.pictures.path(QStringLiteral("game.HLP")), kind));
        const auto start = Clock::now();
        w.click(w.form->BitBtn2);
        w.run();
        const auto took = Clock::now() - start;
        EXPECT_EQ(ViewerText(viewer),
                  special_file::TooLarge(kind)
                      ? QStringLiteral("Die Hilfedatei „game.HLP“ ist zu groß, um sie anzuzeigen.")
                      : QStringLiteral("Die Hilfedatei „game.HLP“ kann nicht gelesen werden."));
        EXPECT_TRUE(w.dialogs.shown.empty());
        EXPECT_LT(took, 100ms);
        w.startGame();
        EXPECT_EQ(w.caption(), "&Raten");
        w.help.forward = nullptr;
    }
}

} // namespace
