// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/loop_state.h"

#include <algorithm>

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

LoopState::HookId LoopState::onHandlerReturn(std::function<void()> hook) {
    handlerReturnHooks_.emplace_back(++nextHook_, std::move(hook));
    return nextHook_;
}

void LoopState::removeHandlerReturn(HookId id) {
    std::erase_if(handlerReturnHooks_, [id](const auto& h) { return h.first == id; });
}

void LoopState::handlerReturned() {
    // A hook may add or remove hooks: one added now waits for the next return, one removed
    // now is not called.
    std::vector<HookId> ids;
    ids.reserve(handlerReturnHooks_.size());
    for (const auto& entry : handlerReturnHooks_) {
        ids.push_back(entry.first);
    }
    for (const HookId id : ids) {
        const auto it = std::find_if(handlerReturnHooks_.begin(), handlerReturnHooks_.end(),
                                     [id](const auto& h) { return h.first == id; });
        if (it != handlerReturnHooks_.end() && it->second) {
            const auto hook = it->second;
            hook();
        }
    }
}

} // namespace platform
