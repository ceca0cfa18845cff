// Measures what a pause costs on the real Qt dispatcher: processor time while it waits with no
// input, and how far it overruns its length. Prints one table.
#include "pacing/delay.h"
#include "platform/loop_state.h"
#include "platform/qt_clock.h"

#include <QApplication>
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
    void pollOnce(int32_t) override { QCoreApplication::processEvents(); }
};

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
    BusyPump busy;
    // Let the window's first exposure and paint pass before anything is timed.
    pacing::Delay(ticks, pump, 300);

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("%-28s %10s\n", "5000 ms pause, no input", "CPU");
    for (auto [name, p] : {std::pair<const char*, platform::EventPump*>{"sleeping pump", &pump},
                           std::pair<const char*, platform::EventPump*>{"busy poll (reference)", &busy}}) {
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        pacing::Delay(ticks, *p, 5000);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-28s %9.2f%%\n", name, 100.0 * (ProcessCpuSeconds() - cpu0) / wall);
    }

    std::printf("\n%-10s %6s %10s %10s %10s %10s\n", "length ms", "runs", "min ms", "p50 ms",
                "p99 ms", "max ms");
    const std::pair<int32_t, int> lengths[] = {{1, 200}, {2, 200}, {500, 20}, {1000, 10}, {5000, 4}};
    for (auto [length, runs] : lengths) {
        std::vector<double> overrun;
        for (int i = 0; i < runs; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            pacing::Delay(ticks, pump, length);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            overrun.push_back(ms - length);
        }
        std::printf("%-10d %6d %10.3f %10.3f %10.3f %10.3f\n", length, runs,
                    *std::min_element(overrun.begin(), overrun.end()), Percentile(overrun, 0.5),
                    Percentile(overrun, 0.99), *std::max_element(overrun.begin(), overrun.end()));
    }
    std::printf("(overrun = measured length - requested length; whole-millisecond ticks let a\n"
                " pause end up to 1 ms early in real time)\n");
    return 0;
}
