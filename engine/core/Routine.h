#pragma once
// Timed routines as C++20 coroutines:
//
//   Routine HideCar(Ref<Entity> car) { co_await Wait(1.f); if (car) car->SetLive(false); }
//   StartRoutine(HideCar(car));
//
// A routine runs its first step inside StartRoutine, then resumes from the frame loop after
// each wait (seconds of game time, so it stands still at time scale 0; or the next frame).
// It stops for good when its component's object is deactivated or destroyed.
#include "engine/core/CoroutineSupport.h"
#include <cstdint>
#include <exception>

namespace engine {

class Routine {
public:
    struct promise_type {
        double wakeTime = 0;          // game time at which a Wait is over
        std::uint64_t wakeFrame = 0;  // frame from which a NextFrame is over
        bool waitingForTime = false;

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    Handle handle_ = nullptr;
};

namespace detail {
double CurrentGameTime();
std::uint64_t CurrentFrame();
}  // namespace detail

// co_await Wait(seconds): resumes once that much game time has passed.
struct Wait {
    explicit Wait(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitingForTime = true;
        h.promise().wakeTime = detail::CurrentGameTime() + seconds;
        h.promise().wakeFrame = detail::CurrentFrame() + 1;  // never within the same frame
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitingForTime = false;
        h.promise().wakeFrame = detail::CurrentFrame() + 1;
    }
    void await_resume() const noexcept {}
};

using RoutineId = std::uint64_t;

}  // namespace engine
