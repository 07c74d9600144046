#pragma once
// What the processor offers this process: the cores it may run on, which size every pool of workers,
// and the vector instructions the fast kernels (GF(2^16) products, multi-buffer MD5) are chosen by.

#include <cstddef>

namespace utils::platform {

// The cores this process may run on: its affinity mask, not the machine's count, so that a program
// started on 2 of 15 cores (taskset, a container, a job object) starts 2 workers, not 15. At least 1.
std::size_t usable_cores();

// Vector instructions the processor has and the system saves across switches. Read once.
struct CpuFeatures {
    bool ssse3 = false;
    bool avx2 = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool gfni = false;
};
const CpuFeatures& cpu_features();

}  // namespace utils::platform
