// Compiles: the control for the cases beside it, with the same flags.
#include "platform/Behaviour.h"

namespace vanride {
class Walker : public Behaviour {
public:
    TimedSequence walk(int steps) {
        for (int i = 0; i < steps; ++i) co_await seconds(1);
        co_await rest();
    }
    TimedSequence rest() { co_await nextFrame(); }
};
}  // namespace vanride
