#pragma once
// The coroutine types the routines are built on. Standard libraries that predate C++20's
// <coroutine> (the web build's) still ship the same machinery as <experimental/coroutine>,
// which the compiler accepts in C++20 mode; the names below are the one spelling the engine
// uses either way.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#else
#error "this standard library has neither <coroutine> nor <experimental/coroutine>"
#endif
