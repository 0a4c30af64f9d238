/*
 * Runs coroutine sequences cooperatively, from one wait to the next. start() gives a coroutine a
 * slot and resumes it at once; the awaiters at the end call back into wait(), which files the slot
 * under a game deadline, a real deadline, the next frame or a condition. resumeDue() gathers the
 * waits that are over into due_, then resumes them by id. A slot stands for a whole chain of
 * nested sequences, of which the innermost is resumed. beginFrame() has to come before resumeDue()
 * in a frame, or next-frame and condition waits queued since the last one still count as this
 * frame's.
 */
#include "engine/scene/SequenceScheduler.h"

#include <algorithm>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace vanride {

namespace {
// Frame times are sums of binary fractions: a deadline of 6 s must be met by
// the frame whose clock reads 5.9999999999.
constexpr double kEpsilon = 1e-7;

// Equal deadlines fall back to the order number, so two waits that both end at 6.0 with orders 11
// and 12 come out as 11, then 12. The comparison is exact; kEpsilon belongs only to the tests for
// being due.
bool earlier(double da, std::uint64_t oa, double db, std::uint64_t ob) { return da != db ? da < db : oa < ob; }
}  // namespace

SequenceScheduler::~SequenceScheduler() { stopAll(); }

// The low half of an id is the slot index and the high half its generation: generation 2 of slot 5
// is 0x200000005. Reusing the slot raises the generation to 3, so the old id finds nothing. Id 0
// finds nothing either, as a slot in use has a generation of at least 1.
SequenceScheduler::Slot* SequenceScheduler::slotOf(Id id) {
    auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
    auto generation = static_cast<std::uint32_t>(id >> 32);
    if (index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    return s.inUse && s.generation == generation ? &s : nullptr;
}

const SequenceScheduler::Slot* SequenceScheduler::slotOf(Id id) const {
    return const_cast<SequenceScheduler*>(this)->slotOf(id);
}

bool SequenceScheduler::alive(Id id) const { return slotOf(id) != nullptr; }

SequenceScheduler::Id SequenceScheduler::start(TimedSequence sequence) {
    // From here the scheduler owns the frame, and free() is what destroys it. An empty sequence
    // gives id 0 without taking a slot.
    TimedSequence::Handle h = sequence.release();
    if (!h) return 0;
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    // The owner must not be null: its list head and count are changed below.
    Behaviour* owner = h.promise().owner;
    Slot& s = slots_[index];
    s.root = h;
    s.owner = owner;
    s.inUse = true;
    s.running = false;
    s.stopRequested = false;
    s.waiting = Waiting::None;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;  // id 0 means "finished at once"
    // First in its owner's list.
    s.prevOwned = kNone;
    s.nextOwned = owner->firstSequence_;
    if (s.nextOwned != kNone) slots_[s.nextOwned].prevOwned = index;
    owner->firstSequence_ = index;
    ++owner->sequenceCount_;
    h.promise().scheduler = this;
    h.promise().slot = index;
    ++live_;
    // A start can come between two calls of resumeDue(), when the stored clocks are a frame old.
    // wait() adds its seconds to them, so they are refreshed before the first run.
    gameNow_ = Time::time();
    realNow_ = Time::realTime();
    Id id = idOf(index);
    resume(id);
    // A sequence that ended in its first run has had its slot freed by resume(), so its id is no
    // longer alive and the caller gets 0.
    return alive(id) ? id : 0;
}

void SequenceScheduler::unlinkOwner(std::uint32_t index) {
    Slot& s = slots_[index];
    Behaviour* owner = s.owner;
    // Already unlinked: requestStop() does it first, and free() comes here again for the same
    // slot.
    if (!owner) return;
    if (s.prevOwned != kNone)
        slots_[s.prevOwned].nextOwned = s.nextOwned;
    else
        owner->firstSequence_ = s.nextOwned;
    if (s.nextOwned != kNone) slots_[s.nextOwned].prevOwned = s.prevOwned;
    s.prevOwned = s.nextOwned = kNone;
    s.owner = nullptr;
    --owner->sequenceCount_;
}

void SequenceScheduler::leaveQueue(std::uint32_t index) {
    Slot& s = slots_[index];
    switch (s.waiting) {
        case Waiting::None: break;
        case Waiting::Game: gameHeap_.erase(index); break;
        case Waiting::Real: realHeap_.erase(index); break;
        case Waiting::Frame: later_[s.heapPos].id = 0; break;
        case Waiting::Until:
            // Blanked in place, since closing the gap would shift the entries whose places other
            // slots hold in heapPos. The sweep in resumeDue() drops it.
            polled_[s.heapPos].id = 0;
            polled_[s.heapPos].condition = nullptr;  // lets go of what it captured
            break;
    }
    s.waiting = Waiting::None;
}

// The bookkeeping is finished before any frame is destroyed, because destroying a frame runs the
// destructors of its locals, and those may call back into the scheduler. The handle is copied out
// first, as the slot may be taken again by then.
void SequenceScheduler::free(std::uint32_t index) {
    leaveQueue(index);
    unlinkOwner(index);
    Slot& s = slots_[index];
    auto h = s.root;
    s.root = {};
    s.inUse = false;
    s.running = false;
    s.stopRequested = false;
    freeSlots_.push_back(index);
    --live_;
    // Innermost first, so each frame goes before the one that awaited it.
    for (;;) {
        TimedSequence::Handle leaf = h;
        while (leaf.promise().child) leaf = leaf.promise().child;
        if (leaf == h) break;
        // Cut from its parent before it goes, so the next walk from the root ends one level higher
        // and does not reach a destroyed frame.
        leaf.promise().parent.promise().child = {};
        leaf.destroy();
    }
    h.destroy();
}

// Unlinking comes first even when the sequence is running and its frame must stay for now: the
// loop in stopAllOf() takes the list head again and again, and would never end if a running
// sequence stayed there.
void SequenceScheduler::requestStop(std::uint32_t index) {
    unlinkOwner(index);
    if (slots_[index].running)
        slots_[index].stopRequested = true;
    else
        free(index);
}

void SequenceScheduler::stop(Id id) {
    if (slotOf(id)) requestStop(static_cast<std::uint32_t>(id & 0xffffffffu));
}

void SequenceScheduler::stopAllOf(Behaviour& owner) {
    while (owner.firstSequence_ != kNone) requestStop(owner.firstSequence_);
}

void SequenceScheduler::stopAll() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].inUse) requestStop(i);
    if (live_ == 0) {
        later_.clear();
        polled_.clear();
    }
}

void SequenceScheduler::resume(Id id) {
    Slot* s = slotOf(id);
    if (!s) return;
    const auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
    TimedSequence::Handle root = s->root;
    // The innermost child is the one waiting.
    TimedSequence::Handle leaf = root;
    while (leaf.promise().child) leaf = leaf.promise().child;
    // While this is set, requestStop() only leaves a mark. Destroying a coroutine that is not
    // suspended is undefined behaviour, so the freeing waits until resume() has control again.
    s->running = true;
    s->waiting = Waiting::None;
    leaf.resume();
    // Slots may have moved: the sequence may have started others.
    Slot& after = slots_[index];
    after.running = false;
    // Both cases are handled here because the coroutine is suspended now, at its end or at an
    // await.
    if (root.done() || after.stopRequested) free(index);
}

void SequenceScheduler::wait(TimedSequence::Handle h, detail::WaitKind kind, double secs,
                             std::function<bool()> condition) {
    // A nested sequence carries the slot of its root. If the root in slot 3 awaits a child and the
    // child waits 2 s, the queue holds slot 3, and resume() walks down from the root to the child.
    const std::uint32_t index = h.promise().slot;
    Slot& s = slots_[index];
    if (s.stopRequested) return;  // ends when the resume returns
    const Id id = idOf(index);
    const std::uint64_t order = ++order_;
    // Ties the queue's entry to this wait. An entry in the run whose order no longer matches its
    // slot's is taken for stale and skipped.
    s.waitOrder = order;
    // A wait that is over already is the next frame's, never this one's.
    const bool zero = secs <= kEpsilon;
    switch (kind) {
        case detail::WaitKind::GameSeconds:
            if (zero) {
                s.heapPos = static_cast<std::uint32_t>(later_.size());
                later_.push_back({frame_, gameNow_, order, id});
                s.waiting = Waiting::Frame;
            } else {
                s.waiting = Waiting::Game;
                // The deadline counts from the stored clock, not from the one the last wait was
                // meant to end at: a 2 s wait due at 4.0 but resumed at 4.1 makes the next one end
                // at 6.1.
                gameHeap_.push({gameNow_ + secs, order, index});
            }
            break;
        case detail::WaitKind::RealSeconds:
            if (zero) {
                s.heapPos = static_cast<std::uint32_t>(later_.size());
                later_.push_back({frame_, realNow_, order, id});
                s.waiting = Waiting::Frame;
            } else {
                s.waiting = Waiting::Real;
                realHeap_.push({realNow_ + secs, order, index});
            }
            break;
        case detail::WaitKind::NextFrame:
            s.heapPos = static_cast<std::uint32_t>(later_.size());
            later_.push_back({frame_, gameNow_, order, id});
            s.waiting = Waiting::Frame;
            break;
        case detail::WaitKind::Until:
            s.heapPos = static_cast<std::uint32_t>(polled_.size());
            polled_.push_back({frame_, order, id, std::move(condition)});
            s.waiting = Waiting::Until;
            break;
    }
}

// Returns what runs next: the child, the parent if the child is refused, or a coroutine that does
// nothing, which hands control back to the resumer.
std::coroutine_handle<> SequenceScheduler::enterChild(TimedSequence::Handle parent, TimedSequence::Handle child) {
    auto& pp = parent.promise();
    auto& cp = child.promise();
    if (cp.owner != pp.owner) {
        Log::error("Sequence not run: a sequence of " + cp.owner->object().path() +
                   " cannot run inside one of " + pp.owner->object().path());
        child.destroy();
        return parent;  // goes on at once
    }
    pp.child = child;
    cp.parent = parent;
    cp.scheduler = this;
    cp.slot = pp.slot;
    // Stopped already: neither runs again; the frames go with the parent's.
    if (slots_[pp.slot].stopRequested) return std::noop_coroutine();
    return child;
}

void SequenceScheduler::resumeDue(double gameTime, double realTime) {
    gameNow_ = gameTime;
    realNow_ = realTime;
    if (live_ == 0) {
        later_.clear();
        polled_.clear();
        return;
    }
    // Gathering is done before the first resume, because resumed sequences add waits to the same
    // queues and lists that are walked here.
    due_.clear();
    // How many queues gave sequences: each gives them in order, so only a
    // mix needs sorting.
    std::size_t sources = 0;
    for (DeadlineQueue* heap : {&gameHeap_, &realHeap_}) {
        const double now = heap == &gameHeap_ ? gameTime : realTime;
        if (heap->dueBy(now)) ++sources;
        while (heap->dueBy(now)) {
            Timed t = heap->pop();
            // Its entry has left the queue. If another sequence stops this one before its turn,
            // leaveQueue() must not try to erase it a second time.
            slots_[t.slot].waiting = Waiting::None;
            due_.push_back({t.deadline, t.order, idOf(t.slot)});
        }
    }
    // Next-frame waits of earlier frames; those of this frame stay. A
    // stopped sequence's entry has id 0.
    const std::size_t timedDue = due_.size();
    std::size_t keep = 0;
    for (std::size_t i = 0; i < later_.size(); ++i) {
        const Later& e = later_[i];
        if (!e.id) continue;
        if (e.frame < frame_) {
            due_.push_back({e.deadline, e.order, e.id});
        } else {
            // The entry moves down over the gaps, so the slot's place has to move with it for a
            // later stop to find it.
            slots_[static_cast<std::uint32_t>(e.id & 0xffffffffu)].heapPos = static_cast<std::uint32_t>(keep);
            later_[keep++] = e;
        }
    }
    later_.resize(keep);
    if (due_.size() > timedDue) ++sources;
    // Conditions are asked once a frame, in the order they were set.
    if (!polled_.empty()) {
        keep = 0;
        const std::size_t n = polled_.size();
        auto kept = [&](std::size_t i) {
            if (Slot* s = slotOf(polled_[i].id)) s->heapPos = static_cast<std::uint32_t>(keep);
            if (keep != i) polled_[keep] = std::move(polled_[i]);
            ++keep;
        };
        for (std::size_t i = 0; i < n; ++i) {
            Slot* s = polled_[i].id ? slotOf(polled_[i].id) : nullptr;
            if (!s) continue;
            // A condition set since beginFrame() is not asked yet, even if it would be true
            // already.
            if (polled_[i].frame < frame_ && polled_[i].condition()) {
                // The condition may have stopped it; then it is not alive.
                if (Slot* still = slotOf(polled_[i].id)) {
                    still->waiting = Waiting::None;
                    sources += 2;  // asked after the others: sorted in among them
                    // A condition has no deadline of its own, so it sorts as if it ended at this
                    // frame's game time. With the clock at 6.0, a game wait that ended at 5.98
                    // goes before it.
                    due_.push_back({gameTime, polled_[i].order, polled_[i].id});
                }
                continue;
            }
            kept(i);
        }
        // A condition that started a sequence waiting on a condition.
        for (std::size_t i = n; i < polled_.size(); ++i) kept(i);
        polled_.resize(keep);
    }
    // Each source comes out in order; mostly only one has anything due.
    auto byDeadline = [](const Due& a, const Due& b) { return earlier(a.deadline, a.order, b.deadline, b.order); };
    if (sources > 1 && !std::is_sorted(due_.begin(), due_.end(), byDeadline))
        std::sort(due_.begin(), due_.end(), byDeadline);
    // Resuming may start, stop or queue others; new waits are due on a later
    // frame, and a sequence stopped meanwhile is no longer alive.
    for (std::size_t i = 0; i < due_.size(); ++i) resume(due_[i].id);
}

// Every move inside the heap goes through here, so heapPos matches the item's real place and
// erase() can be given it directly.
void SequenceScheduler::DeadlineHeap::place(std::uint32_t pos, Timed t) {
    items_[pos] = t;
    slots_[t.slot].heapPos = pos;
}

// Carries the item upwards as a gap: later parents slide down one by one, and the item is written
// once at the end.
void SequenceScheduler::DeadlineHeap::up(std::uint32_t pos) {
    Timed t = items_[pos];
    while (pos > 0) {
        std::uint32_t parent = (pos - 1) / 2;
        if (!earlier(t.deadline, t.order, items_[parent].deadline, items_[parent].order)) break;
        place(pos, items_[parent]);
        pos = parent;
    }
    place(pos, t);
}

// The earlier of the two children moves up. Taking the later one would put it above its sibling
// and break the heap order.
void SequenceScheduler::DeadlineHeap::down(std::uint32_t pos) {
    const auto n = static_cast<std::uint32_t>(items_.size());
    Timed t = items_[pos];
    for (;;) {
        std::uint32_t left = 2 * pos + 1;
        if (left >= n) break;
        std::uint32_t best = left;
        std::uint32_t right = left + 1;
        if (right < n && earlier(items_[right].deadline, items_[right].order, items_[left].deadline, items_[left].order))
            best = right;
        if (!earlier(items_[best].deadline, items_[best].order, t.deadline, t.order)) break;
        place(pos, items_[best]);
        pos = best;
    }
    place(pos, t);
}

void SequenceScheduler::DeadlineHeap::push(Timed t) {
    items_.push_back(t);
    up(static_cast<std::uint32_t>(items_.size() - 1));
}

bool SequenceScheduler::DeadlineHeap::dueBy(double now) const {
    return !items_.empty() && items_.front().deadline <= now + kEpsilon;
}

bool SequenceScheduler::DeadlineHeap::before(const Timed& t) const {
    return !items_.empty() && earlier(items_.front().deadline, items_.front().order, t.deadline, t.order);
}

// The heap must not be empty; callers check dueBy() or the size first.
SequenceScheduler::Timed SequenceScheduler::DeadlineHeap::pop() {
    Timed top = items_.front();
    erase(0);
    return top;
}

// The last item fills the gap and may have to go either way, as it can come from another branch.
// Erasing 10 from 1, 9, 2, 10, 11, 3 puts 3 below 9, so it rises and gives 1, 3, 2, 9, 11. At most
// one of up() and down() moves it.
void SequenceScheduler::DeadlineHeap::erase(std::uint32_t pos) {
    Timed last = items_.back();
    items_.pop_back();
    if (pos >= items_.size()) return;
    place(pos, last);
    up(pos);
    down(slots_[last.slot].heapPos);
}

bool SequenceScheduler::DeadlineQueue::stale(const Timed& t) const {
    const Slot& s = slots_[t.slot];
    return !s.inUse || s.waitOrder != t.order;
}

void SequenceScheduler::DeadlineQueue::dropStaleHead() {
    while (head_ < run_.size() && stale(run_[head_])) {
        ++head_;
        // Each stale entry is counted off as the head passes it, so dead_ covers only entries from
        // head_ on, which size() relies on.
        --dead_;
    }
    if (head_ == run_.size()) {
        run_.clear();
        head_ = 0;
    } else if (head_ >= 256 && head_ * 2 >= run_.size()) {
        // The passed entries go once they are at least half of the run: with the head at 300 of
        // 500, 200 entries move. No more entries move than were passed, which keeps the cost per
        // wait constant on average.
        run_.erase(run_.begin(), run_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

void SequenceScheduler::DeadlineQueue::push(Timed t) {
    Slot& s = slots_[t.slot];
    // With the run ending at 8.0, a deadline of 10.0 is appended and one of 7.0 goes to the heap.
    // The run stays sorted without ever inserting in the middle.
    if (head_ == run_.size() || !earlier(t.deadline, t.order, run_.back().deadline, run_.back().order)) {
        s.inHeap = false;
        run_.push_back(t);
    } else {
        s.inHeap = true;
        heap_.push(t);
    }
}

bool SequenceScheduler::DeadlineQueue::dueBy(double now) {
    dropStaleHead();
    return (head_ < run_.size() && run_[head_].deadline <= now + kEpsilon) || heap_.dueBy(now);
}

SequenceScheduler::Timed SequenceScheduler::DeadlineQueue::pop() {
    dropStaleHead();
    // Both parts are sorted by the same rule, so the earlier of the two heads is the earliest wait
    // of this clock.
    const bool fromRun = head_ < run_.size() &&
                         (heap_.size() == 0 || !heap_.before(run_[head_]));
    if (!fromRun) return heap_.pop();
    Timed t = run_[head_++];
    dropStaleHead();
    return t;
}

void SequenceScheduler::DeadlineQueue::erase(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (s.inHeap) {
        heap_.erase(s.heapPos);
        s.inHeap = false;
        return;
    }
    // Stays in the run as a stale entry until it is reached or compacted.
    s.waitOrder = 0;
    ++dead_;
    const std::size_t queued = run_.size() - head_;
    // Compacts at 64 stale entries among 120 queued, but not among 200. The lower bound spares
    // short runs from being rewritten at every stop.
    if (dead_ >= 64 && dead_ * 2 >= queued) {
        std::size_t keep = 0;
        for (std::size_t i = head_; i < run_.size(); ++i)
            if (!stale(run_[i]) && slots_[run_[i].slot].waitOrder) run_[keep++] = run_[i];
        // The live entries were moved to the front in their old order, so the run is still sorted
        // and starts at 0 with nothing stale in it.
        run_.resize(keep);
        head_ = 0;
        dead_ = 0;
    }
}

}  // namespace vanride

namespace vanride::detail {

// Returns nothing, so the coroutine stays suspended until its wait is over, even when the wait was
// for zero seconds.
void Wait::await_suspend(TimedSequence::Handle h) {
    h.promise().scheduler->wait(h, kind, seconds, std::move(condition));
}

}  // namespace vanride::detail

namespace vanride {

#if VANRIDE_SEQUENCE_NESTED_RESUME
// The parent goes on at once (false), or the child runs now, inside this
// call; nothing of the parent is touched after, as it may have ended.
bool TimedSequence::ChildAwait::await_suspend(Handle h) noexcept {
    parent = h;
    // The awaiter's handle is emptied as it is passed on: enterChild() either destroys the child
    // or links it to the parent, and from then on it goes with the parent's chain.
    std::coroutine_handle<> next = h.promise().scheduler->enterChild(h, std::exchange(child, {}));
    if (next == std::coroutine_handle<>(h)) return false;
    next.resume();
    return true;
}
#else
std::coroutine_handle<> TimedSequence::ChildAwait::await_suspend(Handle h) noexcept {
    parent = h;
    // Returning the handle lets the compiler switch straight to that coroutine, so deep nesting
    // does not pile up calls on the stack.
    return h.promise().scheduler->enterChild(h, std::exchange(child, {}));
}
#endif

}  // namespace vanride
