#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/TimedSequence.h"

namespace vanride {

class Behaviour;

// Runs the timed sequences of one scene. Costs: starting, stopping and
// queueing a wait are O(log n) in the waiting sequences (timed waits sit in
// two heaps ordered by deadline, game and real clock, and a stopped sequence
// leaves its heap at once); a frame touches only the sequences that are due,
// plus the condition waits, which are asked once a frame. Each behaviour's
// sequences are a list through the slots, so stopping them costs what they
// are. Steady frames allocate nothing.
//
// An id names a sequence until it ends; a stale id is simply not alive.
class SequenceScheduler {
public:
    using Id = std::uint64_t;

    SequenceScheduler() = default;
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;
    ~SequenceScheduler();

    // Takes the coroutine for its owner and runs it up to its first wait.
    // Returns its id, or 0 when it finished without waiting.
    Id start(TimedSequence sequence);
    // Ends the sequence and frees its frame; a sequence that is running (it
    // stopped itself, directly or through a call it made) is freed as soon
    // as it yields.
    void stop(Id id);
    // Ends every sequence of the behaviour (Behaviour::stopAllSequences).
    void stopAllOf(Behaviour& owner);
    bool alive(Id id) const;
    void stopAll();

    // The start of a frame: waits queued from here on are due on the next
    // frame at the earliest.
    void beginFrame() { ++frame_; }
    // Resumes every sequence whose wait is over at these clocks, in the order
    // of their deadlines (then of their waits).
    void resumeDue(double gameTime, double realTime);

    std::size_t liveCount() const { return live_; }
    // Timed waits queued (for tests and benchmarks: stopped ones leave).
    std::size_t timedWaitCount() const { return gameHeap_.size() + realHeap_.size(); }

    // For the awaiters.
    void wait(TimedSequence::Handle h, detail::WaitKind kind, double seconds, std::function<bool()> condition);
    std::coroutine_handle<> enterChild(TimedSequence::Handle parent, TimedSequence::Handle child);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    enum class Waiting : std::uint8_t { None, Game, Real, Frame, Until };
    struct Slot {
        TimedSequence::Handle root;
        Behaviour* owner = nullptr;
        std::uint32_t generation = 0;
        bool inUse = false;
        bool running = false;        // inside resume(): it cannot be freed now
        bool stopRequested = false;  // stopped while running: freed when it yields
        Waiting waiting = Waiting::None;
        bool inHeap = false;            // a timed wait out of the run's order
        std::uint32_t heapPos = 0;      // place in its heap or list
        std::uint64_t waitOrder = 0;    // the current wait, to know stale run entries
        std::uint32_t prevOwned = kNone;  // the owner's list
        std::uint32_t nextOwned = kNone;
    };
    struct Timed {
        double deadline;
        std::uint64_t order;
        std::uint32_t slot;
    };
    struct Later {
        std::uint64_t frame;  // queued during this frame
        double deadline;      // the clock when queued, for the order of resumes
        std::uint64_t order;
        Id id;
    };
    struct Polled {
        std::uint64_t frame;
        std::uint64_t order;
        Id id;
        std::function<bool()> condition;
    };
    struct Due {
        double deadline;
        std::uint64_t order;
        Id id;
    };

    // A binary min-heap of (deadline, order) that keeps each slot's place,
    // so a stopped sequence leaves it in O(log n).
    class DeadlineHeap {
    public:
        explicit DeadlineHeap(std::vector<Slot>& slots) : slots_(slots) {}
        void push(Timed t);
        bool dueBy(double now) const;
        bool before(const Timed& t) const;  // its first wait ends before t
        Timed pop();
        void erase(std::uint32_t pos);
        std::size_t size() const { return items_.size(); }
        void clear() { items_.clear(); }

    private:
        void place(std::uint32_t pos, Timed t);
        void up(std::uint32_t pos);
        void down(std::uint32_t pos);
        std::vector<Timed> items_;
        std::vector<Slot>& slots_;
    };

    // One clock's timed waits. Most waits end after every wait already
    // queued (a sequence waiting the same time again and again), so they
    // append to a sorted run in O(1); the others go to the heap. A stopped
    // wait leaves the heap at once; in the run it is skipped, and the run is
    // compacted when the stopped ones are half of it, so they never pile up.
    class DeadlineQueue {
    public:
        explicit DeadlineQueue(std::vector<Slot>& slots) : heap_(slots), slots_(slots) {}
        void push(Timed t);
        bool dueBy(double now);
        Timed pop();
        void erase(std::uint32_t slot);
        std::size_t size() const { return heap_.size() + (run_.size() - head_ - dead_); }
        void clear() {
            heap_.clear();
            run_.clear();
            head_ = dead_ = 0;
        }

    private:
        bool stale(const Timed& t) const;
        void dropStaleHead();
        DeadlineHeap heap_;
        std::vector<Slot>& slots_;
        std::vector<Timed> run_;
        std::size_t head_ = 0;
        std::size_t dead_ = 0;  // stale entries in the run
    };

    Id idOf(std::uint32_t slot) const { return (Id{slots_[slot].generation} << 32) | slot; }
    Slot* slotOf(Id id);
    const Slot* slotOf(Id id) const;
    void resume(Id id);
    void free(std::uint32_t slot);
    void leaveQueue(std::uint32_t slot);
    void unlinkOwner(std::uint32_t slot);
    void requestStop(std::uint32_t slot);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    DeadlineQueue gameHeap_{slots_};
    DeadlineQueue realHeap_{slots_};
    std::vector<Later> later_;
    std::vector<Polled> polled_;
    std::vector<Due> due_;  // reused between frames
    std::uint64_t order_ = 0;
    std::uint64_t frame_ = 0;
    std::size_t live_ = 0;
    double gameNow_ = 0;
    double realNow_ = 0;
};

}  // namespace vanride
