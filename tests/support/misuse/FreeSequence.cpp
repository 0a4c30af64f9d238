// Must not compile: a sequence that is no member of a behaviour.
#include "platform/Behaviour.h"

namespace vanride {
TimedSequence wander() { co_await seconds(1); }
}  // namespace vanride
