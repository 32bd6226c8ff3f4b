#pragma once

#include <functional>

namespace core {

// True on the thread of the Qt application object (the main thread).
bool isMainThread();

// Runs `fn` later on the main thread, from the event loop (never inside the caller's stack). Safe from any thread.
void postToMain(std::function<void()> fn);

} // namespace core
