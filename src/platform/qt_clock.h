// Qt's stand-ins for the tick counter and the event pump.
#pragma once

#include "platform/event_pump.h"
#include "platform/loop_state.h"
#include "platform/ticks.h"

namespace platform {

class QtTicks : public Ticks {
public:
    uint32_t now() override;
};

// Dispatches through the thread's Qt event dispatcher and sleeps in it while nothing is
// pending, so a pause costs no processor time.
class QtEventPump : public EventPump {
public:
    explicit QtEventPump(LoopState& state) : state_(state) {}
    void pollOnce(int32_t maxWaitMs) override;

private:
    LoopState& state_;
};

} // namespace platform
