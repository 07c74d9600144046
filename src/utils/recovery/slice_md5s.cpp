/*
 * Takes the MD5s of equally long slices, several side by side where the processor has vector
 * kernels and one at a time otherwise. The usable paths are detected once and kept in order of
 * preference, the last being the default. A caller may instead name a lane count, which must be
 * one of those detected.
 */
#include "utils/recovery/slice_md5s.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "utils/platform/md5.h"
#include "utils/platform/processor.h"
#include "utils/recovery/x86/kernels.h"

namespace utils {

namespace {

using LaneKernel = void (*)(const std::uint8_t* const* slices, std::size_t count, std::size_t bytes,
                            std::uint8_t* digests);

struct LanePath {
    std::size_t lanes;
    LaneKernel kernel;  // none for one lane: the system's MD5
};

std::vector<LanePath> detect_paths()
{
    // The one-lane path is there on every processor, so the list is never empty and back() is
    // valid.
    std::vector<LanePath> paths{{1, nullptr}};
#ifdef TARNWICK_X86_KERNELS
    const platform::CpuFeatures& cpu = platform::cpu_features();
    if (cpu.avx2) paths.push_back({x86::md5_lanes_avx2_count, &x86::md5_lanes_avx2});
    // Pushed last, so that slice_md5_lanes() prefers it to AVX2 where both are present.
    if (cpu.avx512f) paths.push_back({x86::md5_lanes_avx512_count, &x86::md5_lanes_avx512});
#endif
    return paths;
}

// Chosen once, on the first call, from the processor's features.
const std::vector<LanePath>& paths_here()
{
    // Initialised once even when several threads make the first call together.
    static const std::vector<LanePath> paths = detect_paths();
    return paths;
}

Md5Digest one_md5(const std::uint8_t* bytes, std::size_t size)
{
    return platform::md5_of(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace

std::size_t slice_md5_lanes()
{
    return paths_here().back().lanes;
}

std::vector<std::size_t> slice_md5_lanes_here()
{
    std::vector<std::size_t> lanes;
    for (const LanePath& path : paths_here()) lanes.push_back(path.lanes);
    return lanes;
}

std::vector<Md5Digest> slice_md5s(const std::vector<const std::uint8_t*>& slices, std::size_t bytes)
{
    return slice_md5s(slices, bytes, slice_md5_lanes());
}

std::vector<Md5Digest> slice_md5s(const std::vector<const std::uint8_t*>& slices, std::size_t bytes, std::size_t lanes)
{
    const auto path = std::find_if(paths_here().begin(), paths_here().end(),
                                   [lanes](const LanePath& here) { return here.lanes == lanes; });
    if (path == paths_here().end()) throw std::invalid_argument("an MD5 lane count this processor does not have");
    // A kernel gets only the group's first digest address and writes the others after it.
    static_assert(sizeof(Md5Digest) == 16, "the lane kernels write digests back to back");
    std::vector<Md5Digest> digests(slices.size());
    std::size_t done = 0;
    // A last slice alone is quicker by the system's MD5 than in one lane of many.
    if (path->kernel != nullptr)
        for (; done + 1 < slices.size(); done += lanes)
            path->kernel(slices.data() + done, std::min(lanes, slices.size() - done), bytes, digests[done].data());
    // With 8 lanes, 17 slices leave one for here; 10 leave none, as the second kernel call takes
    // two and done becomes 16.
    for (; done < slices.size(); ++done) digests[done] = one_md5(slices[done], bytes);
    return digests;
}

}  // namespace utils
