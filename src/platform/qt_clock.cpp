#include "platform/qt_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace platform {

uint32_t QtTicks::now() {
    return static_cast<uint32_t>(QDeadlineTimer::current(Qt::PreciseTimer).deadline());
}

void QtEventPump::pollOnce(int32_t maxWaitMs) {
    LoopState::PauseScope scope(state_);
    // The wake-up only ends the wait; coarse timers may fire 5% late, hence a precise one.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(maxWaitMs > 0 ? maxWaitMs : 0);
    QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
    if (state_.inputDeferred()) {
        // Too deep: keep repainting, but leave the user's input queued until the depth falls.
        flags |= QEventLoop::ExcludeUserInputEvents;
    }
    QCoreApplication::processEvents(flags);
}

} // namespace platform
