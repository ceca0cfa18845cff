// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/loop_state.h"

namespace platform {

void LoopState::requestQuit() {
    quitRequested_ = true;
    settle();
}

void LoopState::settle() {
    if (quitRequested_ && !quitIssued_ && pauseDepth_ == 0 && handlerDepth_ == 0) {
        quitIssued_ = true;
        if (quit_) {
            quit_();
        }
    }
}

} // namespace platform
