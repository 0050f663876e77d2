#pragma once
// The coroutine library types under one name on every toolchain: the host's
// standard library has <coroutine>; the WebAssembly toolchain's libc++ (14)
// still has only <experimental/coroutine>, with the same types.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
