#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// A sequence hands control straight to its child or back to its parent
// (symmetric transfer). Where the machine code has no tail calls (WebAssembly
// without them, as the browser build is made) the transfer is a nested
// resume instead: the same order of events, with a stack a few frames deeper
// while a child runs.
#ifndef VANRIDE_SEQUENCE_NESTED_RESUME
#if defined(__wasm__) && !defined(__wasm_tail_call__)
#define VANRIDE_SEQUENCE_NESTED_RESUME 1
#else
#define VANRIDE_SEQUENCE_NESTED_RESUME 0
#endif
#endif

namespace vanride {

class Behaviour;
class SequenceScheduler;

// A routine of a behaviour that runs over several frames: a C++20 coroutine
// that waits with `co_await seconds(s)`, `realSeconds(s)`, `nextFrame()` or
// `until(condition)`, or runs another sequence of the same behaviour inside
// itself with `co_await Other()`.
//
// A sequence is a member function of a behaviour: its owner is the object the
// function is called on, known by construction. A free function, a static
// member or a lambda returning a TimedSequence does not compile (the promise
// has no constructor for them), so no sequence outlives the object its code
// reads. Parameters are taken by value; a reference or pointer parameter
// would dangle after the first wait (scripts/test runs clang-tidy's check for
// reference parameters over src/).
//
// `Behaviour::startSequence` runs it at once up to its first wait. Ending:
// see Behaviour::stopAllSequences; deactivating or removing the owner's
// object and unloading the scene end it too.
class [[nodiscard]] TimedSequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        // The compiler passes the object of a member function first (g++ 12
        // passes it with a doubled reference, hence the two strips).
        template <class Owner, class... Args>
            requires std::derived_from<std::remove_cvref_t<std::remove_reference_t<Owner>>, Behaviour>
        explicit promise_type(Owner&& self, Args&&...) noexcept : owner(&self) {}
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;
        ~promise_type() {
            if (child) child.destroy();
        }

        Behaviour* owner;
        SequenceScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;  // the scheduler's slot of the outermost sequence
        Handle parent{};         // the sequence that awaits this one
        Handle child{};          // the sequence this one awaits; owned here

        TimedSequence get_return_object() { return TimedSequence{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // A child hands control straight back to its parent.
        struct Final {
            bool await_ready() const noexcept { return false; }
#if VANRIDE_SEQUENCE_NESTED_RESUME
            // Nothing of this frame is touched once the parent runs: it may
            // destroy this child.
            void await_suspend(Handle h) const noexcept {
                if (Handle parent = h.promise().parent) parent.resume();
            }
#else
            std::coroutine_handle<> await_suspend(Handle h) const noexcept {
                if (Handle parent = h.promise().parent) return parent;
                return std::noop_coroutine();
            }
#endif
            void await_resume() const noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // The game throws nothing; an escaping exception is a bug.
        void unhandled_exception() noexcept { std::terminate(); }
    };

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
    Behaviour* owner() const { return handle_ ? handle_.promise().owner : nullptr; }

    // `co_await Child()` inside a sequence: the child starts at once and runs
    // inside the parent, which goes on when the child ends. The child waits
    // as the parent's wait, and ends with the parent. A child of another
    // behaviour is refused with an error line and the parent goes on.
    struct ChildAwait {
        Handle child;
        Handle parent{};
        bool await_ready() const noexcept { return !child; }
#if VANRIDE_SEQUENCE_NESTED_RESUME
        bool await_suspend(Handle h) noexcept;  // the engine runs it
#else
        std::coroutine_handle<> await_suspend(Handle h) noexcept;  // the engine runs it
#endif
        void await_resume() noexcept {
            if (parent && parent.promise().child) {
                parent.promise().child.destroy();
                parent.promise().child = {};
            }
        }
        ChildAwait(Handle c) noexcept : child(c) {}
        ChildAwait(const ChildAwait&) = delete;
        ChildAwait& operator=(const ChildAwait&) = delete;
        ~ChildAwait() {
            if (child) child.destroy();
        }
    };
    friend ChildAwait operator co_await(TimedSequence&& sequence) noexcept { return {sequence.release()}; }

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

// Every wait that does not end at once resumes on a later frame, never on
// the frame it started in, wherever in the frame it started (a trigger
// reaction, onStart, onUpdate, a sequence, onLateUpdate, an ad callback).

// Resumes on the first later frame whose game time is at or after now + s;
// seconds(0) is the next frame.
inline detail::Wait seconds(double s) { return {detail::WaitKind::GameSeconds, s, {}}; }
// The same on the real clock.
inline detail::Wait realSeconds(double s) { return {detail::WaitKind::RealSeconds, s, {}}; }
// Resumes on the next frame.
inline detail::Wait nextFrame() { return {detail::WaitKind::NextFrame, 0, {}}; }
// Goes on at once when the condition holds; else it is asked once a frame,
// from the next frame on, and the sequence resumes on the first frame it holds.
inline detail::Wait until(std::function<bool()> condition) {
    return {detail::WaitKind::Until, 0, std::move(condition)};
}

}  // namespace vanride
