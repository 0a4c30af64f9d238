#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/TimedSequence.h"

namespace vanride {

// Runs the timed sequences of one scene. Waiting sequences sit in queues
// ordered by deadline, so a frame touches only the sequences that are due.
// An id names a sequence until it ends; a stale id is simply not alive.
class SequenceScheduler {
public:
    using Id = std::uint64_t;

    SequenceScheduler() = default;
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;
    ~SequenceScheduler();

    // Takes the coroutine and runs it up to its first wait. Returns its id,
    // or 0 when it finished without waiting.
    Id start(TimedSequence sequence);
    // Ends the sequence and frees its frame; a sequence that stops itself
    // (directly or through a call it made) is freed as soon as it yields.
    void stop(Id id);
    bool alive(Id id) const;
    void stopAll();

    // Resumes every sequence whose wait is over at these clocks. Sequences
    // that wait again during this pass are due on a later frame at the earliest.
    void resumeDue(double gameTime, double realTime);

    std::size_t liveCount() const { return live_; }

    // For the awaiters.
    void wait(TimedSequence::Handle h, detail::WaitKind kind, double seconds, std::function<bool()> condition);

private:
    struct Slot {
        TimedSequence::Handle handle;
        std::uint32_t generation = 0;
        bool inUse = false;
    };
    struct Timed {
        double deadline;
        std::uint64_t order;
        Id id;
    };
    struct Polled {
        std::uint64_t order;
        Id id;
        std::function<bool()> condition;
    };
    struct Due {
        double deadline;
        std::uint64_t order;
        Id id;
    };

    // Waits in (deadline, order) order. Most new waits end after every wait
    // already queued, so they append; the earliest leaves from the front.
    class DeadlineQueue {
    public:
        void push(Timed t);
        bool dueBy(double now) const;
        Timed pop();
        void clear() { items_.clear(); head_ = 0; }

    private:
        std::vector<Timed> items_;
        std::size_t head_ = 0;
    };

    Id idOf(std::uint32_t slot) const { return (Id{slots_[slot].generation} << 32) | slot; }
    Slot* slotOf(Id id);
    const Slot* slotOf(Id id) const;
    void resume(Id id);
    void free(std::uint32_t slot);
    static void collect(DeadlineQueue& queue, double now, std::vector<Due>& due);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    DeadlineQueue gameQueue_;
    DeadlineQueue realQueue_;
    std::vector<Timed> frameQueue_;
    std::vector<Polled> polled_;
    std::vector<Due> due_;  // reused between frames
    std::uint64_t order_ = 0;
    std::size_t live_ = 0;
    double gameNow_ = 0;
    double realNow_ = 0;
};

}  // namespace vanride
