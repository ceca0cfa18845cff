// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own font configuration, on a machine that prefers another face and other
// rendering settings (FONTCONFIG_FILE names tests/support/prefers_serif.conf, which puts DejaVu
// Serif first). fontconfig's current configuration and Qt's font database are the process's
// once set, so each case runs in a child process of its own.
#include "platform/desktop/program_fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Match {
    std::string file;
    int hintStyle = -1;
    int rgba = -1;
    FcBool antialias = FcFalse;
};

// What the current configuration draws a request with, as Qt asks for it.
Match MatchFor(const char* request) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    Match m;
    if (font != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
            m.file = reinterpret_cast<const char*>(file);
            m.file = m.file.substr(m.file.rfind('/') + 1);
        }
        FcPatternGetInteger(font, FC_HINT_STYLE, 0, &m.hintStyle);
        FcPatternGetInteger(font, FC_RGBA, 0, &m.rgba);
        FcPatternGetBool(font, FC_ANTIALIAS, 0, &m.antialias);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return m;
}

// Ends the child: 0 when every check held, else 1 with the first failure on stderr.
[[noreturn]] void Verdict(const std::string& failure) {
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
    }
    std::_Exit(failure.empty() ? 0 : 1);
}

std::string Expect(bool held, const std::string& what) {
    return held ? std::string() : what;
}

// The children's checks; each ends its process with the verdict.

[[noreturn]] void MachinePrefersDejaVuSerif() {
    FcInit();
    const Match m = MatchFor("Sans Serif");
    Verdict(
        Expect(m.file == "DejaVuSerif.ttf" && m.hintStyle == FC_HINT_FULL && m.rgba == FC_RGBA_RGB,
               "the machine's \"Sans Serif\" is " + m.file));
}

[[noreturn]] void EveryRequestGetsDejaVuSans() {
    platform::ProgramFonts fonts;
    if (!fonts.wait()) {
        Verdict("the program's faces were not read from " KRIMPO_FONT_DIR);
    }
    struct Case {
        const char* request;
        const char* file;
    };
    const Case cases[] = {
        {"Sans Serif", "DejaVuSans.ttf"},
        {"DejaVu Serif", "DejaVuSans.ttf"},
        {"Noto Sans", "DejaVuSans.ttf"},
        {"monospace", "DejaVuSans.ttf"},
        {"Sans Serif:bold", "DejaVuSans-Bold.ttf"},
    };
    for (const auto& c : cases) {
        const Match m = MatchFor(c.request);
        if (m.file != c.file || m.hintStyle != FC_HINT_SLIGHT || m.rgba != FC_RGBA_NONE ||
            !m.antialias) {
            Verdict(std::string(c.request) + ": " + m.file + ", hintstyle " +
                    std::to_string(m.hintStyle) + ", rgba " + std::to_string(m.rgba) +
                    ", antialias " + std::to_string(m.antialias));
        }
    }
    // Qt's database holds that family alone, besides its own generic names.
    int argc = 1;
    char name[] = "program_fonts_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QStringList families = QFontDatabase::families();
    for (const char* generic : {"Sans Serif", "Serif", "Monospace"}) {
        families.removeAll(QString::fromLatin1(generic));
    }
    if (families != QStringList{platform::ProgramFontFamily}) {
        Verdict("Qt's families: " + families.join(u", ").toStdString());
    }
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    const QString got = QFontInfo(font).family();
    const int height = QFontMetrics(font).height();
    Verdict(Expect(got == platform::ProgramFontFamily && height == 13,
                   "an 11-pixel \"Sans Serif\": " + got.toStdString() + ", line " +
                       std::to_string(height) + " px"));
}

[[noreturn]] void FallsBackToTheMachine(const std::string& fontDir) {
    platform::ProgramFonts fonts(fontDir);
    const bool own = fonts.wait();
    const Match m = MatchFor("Sans Serif");
    Verdict(Expect(!own && m.file == "DejaVuSerif.ttf",
                   "own configuration " + std::to_string(own) + ", \"Sans Serif\" is " + m.file));
}

TEST(ProgramFonts, TheFixtureMachinePrefersAnotherFace) {
    // Without it the cases below would prove nothing.
    EXPECT_EXIT(MachinePrefersDejaVuSerif(), ::testing::ExitedWithCode(0), "");
}

TEST(ProgramFonts, EveryRequestGetsDejaVuSansWithFixedRendering) {
    EXPECT_EXIT(EveryRequestGetsDejaVuSans(), ::testing::ExitedWithCode(0), "");
}

TEST(ProgramFonts, WithoutItsFacesTheProgramTakesTheMachinesConfiguration) {
    // Text still shows, in what the machine prefers, rather than in no face at all.
    const QTemporaryDir empty;
    const QTemporaryDir notFonts;
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        QFile file(notFonts.filePath(QString::fromLatin1(face)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a font\n");
    }
    EXPECT_EXIT(FallsBackToTheMachine(empty.path().toStdString()), ::testing::ExitedWithCode(0), "")
        << "no files";
    EXPECT_EXIT(FallsBackToTheMachine(notFonts.path().toStdString()), ::testing::ExitedWithCode(0),
                "")
        << "files that are not fonts";
}

} // namespace
