// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures what a pause costs on the real Qt dispatcher: processor time while it waits with no
// input, and how far it overruns its length. Prints one table.
#include "pacing/delay.h"
#include "platform/loop/loop_state.h"
#include "platform/loop/qt_event_pump.h"
#include "platform/loop/qt_ticks.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The pause as first designed: poll without ever waiting.
struct BusyPump : platform::EventPump {
    using EventPump::EventPump;
    void poll(int32_t) override { QCoreApplication::processEvents(); }
};

// What a plain Qt program would do for a pause: a precise single-shot timer in a nested loop.
void TimerPause(int32_t length) {
    QEventLoop loop;
    QTimer::singleShot(length, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window; // a shown window, so the dispatcher has a real surface to serve
    window.resize(435, 273);
    window.show();
    QCoreApplication::processEvents();

    platform::LoopState state({});
    platform::QtTicks ticks;
    platform::QtEventPump pump(state);
    BusyPump busy(state);
    // Let the window's first exposure and paint pass before anything is timed.
    pacing::Delay(ticks, pump, 300);

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("%-28s %10s\n", "5000 ms pause, no input", "CPU");
    for (auto [name, p] :
         {std::pair<const char*, platform::EventPump*>{"sleeping pump", &pump},
          std::pair<const char*, platform::EventPump*>{"busy poll (reference)", &busy}}) {
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        pacing::Delay(ticks, *p, 5000);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-28s %9.2f%%\n", name, 100.0 * (ProcessCpuSeconds() - cpu0) / wall);
    }

    std::printf("\n%-22s %-10s %6s %10s %10s %10s %10s\n", "pause", "length ms", "runs", "min ms",
                "p50 ms", "p99 ms", "max ms");
    const std::pair<int32_t, int> lengths[] = {
        {1, 200}, {2, 200}, {500, 20}, {1000, 10}, {5000, 4}};
    double worstPump = 0;
    double worstTimer = 0;
    std::vector<double> allPump, allTimer;
    for (auto [length, runs] : lengths) {
        for (const bool timer : {false, true}) {
            std::vector<double> overrun;
            for (int i = 0; i < runs; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                if (timer) {
                    TimerPause(length);
                } else {
                    pacing::Delay(ticks, pump, length);
                }
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
                overrun.push_back(ms - length);
            }
            const double p99 = Percentile(overrun, 0.99);
            (timer ? worstTimer : worstPump) = std::max(timer ? worstTimer : worstPump, p99);
            auto& all = timer ? allTimer : allPump;
            all.insert(all.end(), overrun.begin(), overrun.end());
            std::printf("%-22s %-10d %6d %10.3f %10.3f %10.3f %10.3f\n",
                        timer ? "QTimer (reference)" : "sleeping pump", length, runs,
                        *std::min_element(overrun.begin(), overrun.end()), Percentile(overrun, 0.5),
                        p99, *std::max_element(overrun.begin(), overrun.end()));
        }
    }
    for (const bool timer : {false, true}) {
        const auto& all = timer ? allTimer : allPump;
        std::printf("%-22s %-10s %6zu %10.3f %10.3f %10.3f %10.3f\n",
                    timer ? "QTimer (reference)" : "sleeping pump", "all", all.size(),
                    *std::min_element(all.begin(), all.end()), Percentile(all, 0.5),
                    Percentile(all, 0.99), *std::max_element(all.begin(), all.end()));
    }
    std::printf("(overrun = measured length - requested length; whole-millisecond ticks let a\n"
                " pause end up to 1 ms early in real time. With 10 or 4 runs a length's p99 is\n"
                " its worst run.)\n");
    // For bench/run's table: the p99 of all pauses together, and the worst p99 of a length.
    std::printf("summary: overrun p99 ms: sleeping pump %.3f, QTimer %.3f\n",
                Percentile(allPump, 0.99), Percentile(allTimer, 0.99));
    std::printf("summary: worst p99 of a length ms: sleeping pump %.3f, QTimer %.3f\n", worstPump,
                worstTimer);
    return 0;
}
