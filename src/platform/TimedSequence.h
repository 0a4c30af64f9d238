#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace vanride {

class SequenceScheduler;

// A routine of a behaviour that runs over several frames: a C++20 coroutine
// that waits with `co_await seconds(s)`, `realSeconds(s)`, `nextFrame()` or
// `until(condition)`. Returned by a member function and handed to
// `Behaviour::startSequence`, which runs it at once up to its first wait.
class [[nodiscard]] TimedSequence {
public:
    struct promise_type {
        SequenceScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        bool running = false;        // inside resume(): it cannot be freed now
        bool stopRequested = false;  // stopped while running: freed when it yields

        TimedSequence get_return_object() {
            return TimedSequence{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // The game throws nothing; an escaping exception is a bug.
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    TimedSequence() = default;
    TimedSequence(TimedSequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    TimedSequence& operator=(TimedSequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    TimedSequence(const TimedSequence&) = delete;
    TimedSequence& operator=(const TimedSequence&) = delete;
    ~TimedSequence() { reset(); }

    // Hands the coroutine to its new owner (the scheduler).
    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    explicit TimedSequence(Handle h) : handle_(h) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
enum class WaitKind { GameSeconds, RealSeconds, NextFrame, Until };

struct Wait {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> condition;

    bool await_ready() const { return kind == WaitKind::Until && condition(); }
    void await_suspend(TimedSequence::Handle h);  // queues it with its scheduler
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes on the first frame whose game time is at or after now + s.
inline detail::Wait seconds(double s) { return {detail::WaitKind::GameSeconds, s, {}}; }
// Resumes on the first frame whose real time is at or after now + s.
inline detail::Wait realSeconds(double s) { return {detail::WaitKind::RealSeconds, s, {}}; }
// Resumes on the next frame.
inline detail::Wait nextFrame() { return {detail::WaitKind::NextFrame, 0, {}}; }
// Resumes at once when the condition holds, else on the first frame it does.
inline detail::Wait until(std::function<bool()> condition) {
    return {detail::WaitKind::Until, 0, std::move(condition)};
}

}  // namespace vanride
