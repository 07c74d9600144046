#pragma once
// Memory that the process has freed, handed back to the system.

namespace utils::platform {

// glibc keeps what is freed in each thread's arena for reuse, so after GO's work on hundreds of
// thousands of files (freed by the end, much of it on worker threads) the window would go on holding
// tens of MiB it no longer uses. Elsewhere it does nothing.
void return_freed_memory() noexcept;

}  // namespace utils::platform
