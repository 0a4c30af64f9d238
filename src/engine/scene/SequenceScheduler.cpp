#include "engine/scene/SequenceScheduler.h"

#include <algorithm>

#include "platform/Time.h"

namespace vanride {

namespace {
// Frame times are sums of binary fractions: a deadline of 6 s must be met by
// the frame whose clock reads 5.9999999999.
constexpr double kEpsilon = 1e-7;

bool later(const auto& a, const auto& b) {
    return a.deadline != b.deadline ? a.deadline > b.deadline : a.order > b.order;
}
}  // namespace

SequenceScheduler::~SequenceScheduler() { stopAll(); }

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
    Slot& s = slots_[index];
    s.handle = h;
    s.inUse = true;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;  // id 0 means "finished at once"
    h.promise().scheduler = this;
    h.promise().slot = index;
    ++live_;
    gameNow_ = Time::time();
    realNow_ = Time::realTime();
    Id id = idOf(index);
    resume(id);
    return alive(id) ? id : 0;
}

void SequenceScheduler::free(std::uint32_t index) {
    Slot& s = slots_[index];
    auto h = s.handle;
    s.handle = {};
    s.inUse = false;
    freeSlots_.push_back(index);
    --live_;
    h.destroy();
}

void SequenceScheduler::stop(Id id) {
    Slot* s = slotOf(id);
    if (!s) return;
    auto& promise = s->handle.promise();
    if (promise.running) {
        promise.stopRequested = true;
        return;
    }
    free(static_cast<std::uint32_t>(id & 0xffffffffu));
}

void SequenceScheduler::stopAll() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].inUse) continue;
        auto& promise = slots_[i].handle.promise();
        if (promise.running)
            promise.stopRequested = true;
        else
            free(i);
    }
    if (live_ == 0) {
        gameQueue_.clear();
        realQueue_.clear();
        frameQueue_.clear();
        polled_.clear();
    }
}

void SequenceScheduler::resume(Id id) {
    Slot* s = slotOf(id);
    if (!s) return;
    auto h = s->handle;
    auto& promise = h.promise();
    promise.running = true;
    h.resume();
    promise.running = false;
    if (h.done() || promise.stopRequested) free(static_cast<std::uint32_t>(id & 0xffffffffu));
}

void SequenceScheduler::DeadlineQueue::push(Timed t) {
    if (items_.size() == head_ || !later(items_.back(), t)) {
        items_.push_back(t);
        return;
    }
    auto at = std::upper_bound(items_.begin() + static_cast<std::ptrdiff_t>(head_), items_.end(), t,
                               [](const Timed& a, const Timed& b) { return later(b, a); });
    items_.insert(at, t);
}

bool SequenceScheduler::DeadlineQueue::dueBy(double now) const {
    return head_ < items_.size() && items_[head_].deadline <= now + kEpsilon;
}

SequenceScheduler::Timed SequenceScheduler::DeadlineQueue::pop() {
    Timed t = items_[head_++];
    if (head_ == items_.size()) {
        items_.clear();
        head_ = 0;
    } else if (head_ >= 256 && head_ * 2 >= items_.size()) {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    return t;
}

void SequenceScheduler::wait(TimedSequence::Handle h, detail::WaitKind kind, double secs,
                             std::function<bool()> condition) {
    auto& promise = h.promise();
    if (promise.stopRequested) return;  // ends when the resume returns
    Id id = idOf(promise.slot);
    std::uint64_t order = ++order_;
    switch (kind) {
        case detail::WaitKind::GameSeconds: gameQueue_.push({gameNow_ + secs, order, id}); break;
        case detail::WaitKind::RealSeconds: realQueue_.push({realNow_ + secs, order, id}); break;
        case detail::WaitKind::NextFrame: frameQueue_.push_back({gameNow_, order, id}); break;
        case detail::WaitKind::Until: polled_.push_back({order, id, std::move(condition)}); break;
    }
}

void SequenceScheduler::collect(DeadlineQueue& queue, double now, std::vector<Due>& due) {
    while (queue.dueBy(now)) {
        Timed t = queue.pop();
        due.push_back({t.deadline, t.order, t.id});
    }
}

void SequenceScheduler::resumeDue(double gameTime, double realTime) {
    gameNow_ = gameTime;
    realNow_ = realTime;
    if (live_ == 0) return;
    due_.clear();
    // Each source comes out in (deadline, order) order already; merge the runs.
    auto byDeadline = [](const Due& a, const Due& b) {
        return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
    };
    auto merged = [&](std::size_t from) {
        if (from > 0 && from < due_.size())
            std::inplace_merge(due_.begin(), due_.begin() + static_cast<std::ptrdiff_t>(from), due_.end(), byDeadline);
    };
    collect(gameQueue_, gameTime, due_);
    std::size_t mark = due_.size();
    collect(realQueue_, realTime, due_);
    merged(mark);
    mark = due_.size();
    for (const Timed& t : frameQueue_) due_.push_back({t.deadline, t.order, t.id});
    frameQueue_.clear();
    merged(mark);
    // Conditions are asked once a frame, in the order they were set.
    if (!polled_.empty()) {
        mark = due_.size();
        std::vector<Polled> waiting;
        waiting.swap(polled_);
        for (auto& p : waiting) {
            if (!alive(p.id)) continue;
            if (p.condition())
                due_.push_back({gameTime, p.order, p.id});
            else
                polled_.push_back(std::move(p));
        }
        merged(mark);
    }
    // Resuming may queue new waits (due next frame at the earliest) and may
    // start or stop others; `due_` is a snapshot.
    std::vector<Due> batch;
    batch.swap(due_);
    for (const Due& d : batch) resume(d.id);
    batch.clear();
    due_.swap(batch);
}

}  // namespace vanride

namespace vanride::detail {

void Wait::await_suspend(TimedSequence::Handle h) {
    h.promise().scheduler->wait(h, kind, seconds, std::move(condition));
}

}  // namespace vanride::detail
