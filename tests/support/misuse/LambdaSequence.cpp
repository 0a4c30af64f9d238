// Must not compile: a lambda sequence (its captures would dangle).
#include "platform/Behaviour.h"

namespace vanride {
class Walker : public Behaviour {
public:
    void onStart() override {
        int steps = 3;
        startSequence([&]() -> TimedSequence {
            co_await seconds(steps);
        }());
    }
};
}  // namespace vanride
