#pragma once
// The one way the window runs long file work: on a thread of its own, while the window's thread goes
// on with its event loop, painting and taking the progress dialog's 取消. What the work shows reaches
// the window as calls queued to the window's thread.

#include <functional>

// Runs work on a new thread and returns once it has ended and every call it posted has run on the
// window's thread; rethrows what the work threw. Meanwhile the calling (window's) thread runs an event
// loop of its own, as a modal dialog's exec() does: the handler that called keeps its place, and its
// caller sees the work done when it returns.
void run_off_window_thread(const std::function<void()>& work);

// Queues call to run on the window's thread, after every call queued before it. For use from the work.
void post_to_window_thread(std::function<void()> call);
