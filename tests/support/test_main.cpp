// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// GoogleTest's main for the tests that need a Qt application object. KRIMPO_TEST_APP names its
// class (QCoreApplication, QGuiApplication or QApplication) and KRIMPO_TEST_APP_HEADER its
// header, so each test gets no more of Qt than it uses; tests/krimpo_test.cmake sets both. The
// pure logic tests take GoogleTest's own main.
#if !defined(KRIMPO_TEST_APP)
#error "KRIMPO_TEST_APP names the application class (see tests/krimpo_test.cmake)"
#endif

#include KRIMPO_TEST_APP_HEADER

#if defined(KRIMPO_TEST_PROGRAM_FONTS)
#include "platform/desktop/program_fonts.h"
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv) {
#if defined(KRIMPO_TEST_PROGRAM_FONTS)
    // The tests that show text see the program's fonts, as the program does (ProgramFonts).
    platform::ProgramFonts fonts;
    fonts.wait();
#endif
    KRIMPO_TEST_APP app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
