// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Waits, polling, until a condition seen from outside the program holds.
#pragma once

#include <QElapsedTimer>
#include <QThread>

namespace desktop {

template <typename Test> bool WaitFor(Test test, int timeoutMs) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < timeoutMs) {
        if (test()) {
            return true;
        }
        QThread::msleep(20);
    }
    return test();
}

} // namespace desktop
