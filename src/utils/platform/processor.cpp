#include "utils/platform/processor.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace utils::platform {

namespace {

std::size_t cores_in_affinity()
{
#ifdef _WIN32
    // Without processor groups a process runs in one group of at most 64; the mask names its cores.
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) == 0) return 0;
    std::size_t cores = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++cores;
    return cores;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
}

CpuFeatures probe()
{
    CpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    // GCC's probe also checks that the system saves the wide registers (XGETBV), not only CPUID.
    __builtin_cpu_init();
    features.ssse3 = __builtin_cpu_supports("ssse3");
    features.avx2 = __builtin_cpu_supports("avx2");
    features.avx512f = __builtin_cpu_supports("avx512f");
    features.avx512bw = __builtin_cpu_supports("avx512bw");
    features.gfni = __builtin_cpu_supports("gfni");
#endif
    return features;
}

}  // namespace

std::size_t usable_cores()
{
    static const std::size_t cores = [] {
        std::size_t count = cores_in_affinity();
        if (count == 0) count = std::thread::hardware_concurrency();
        return count == 0 ? std::size_t{1} : count;
    }();
    return cores;
}

const CpuFeatures& cpu_features()
{
    static const CpuFeatures features = probe();
    return features;
}

}  // namespace utils::platform
