// Must not compile: a static member has no behaviour to own the sequence.
#include "platform/Behaviour.h"

namespace vanride {
class Walker : public Behaviour {
public:
    static TimedSequence walk() { co_await seconds(1); }
};
}  // namespace vanride
