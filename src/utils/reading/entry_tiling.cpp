/*
 * Sorts the entries by start and sweeps over them once, keeping the furthest end reached and the
 * entry that reached it. A start below that end is an overlap, one above it a gap, and the final
 * end is compared with the directory's offset.
 */
#include "utils/reading/entry_tiling.h"

#include <algorithm>
#include <numeric>

namespace utils {

std::vector<std::string> tiling_faults(const std::vector<EntryExtent>& extents, std::uint64_t directory_offset)
{
    std::vector<std::string> faults(extents.size());
    // The first cause found for an entry stays; later ones are dropped.
    const auto blame = [&faults](std::size_t index, std::string cause) {
        if (faults[index].empty()) faults[index] = std::move(cause);
    };
    std::vector<std::size_t> by_start(extents.size());
    std::iota(by_start.begin(), by_start.end(), std::size_t{0});
    std::stable_sort(by_start.begin(), by_start.end(),
                     [&extents](std::size_t a, std::size_t b) { return extents[a].start < extents[b].start; });

    const std::string overlap = "its bytes overlap another entry's";
    // The entry reaching furthest so far: an entry may lie wholly inside an earlier one, so the one
    // just before it in the file is not always the one it overlaps.
    std::uint64_t reached = 0;
    std::size_t reaching = extents.size();
    for (const std::size_t index : by_start) {
        const EntryExtent& extent = extents[index];
        if (extent.start < reached) {
            blame(index, overlap);
            blame(reaching, overlap);
        } else if (extent.start > reached) {
            blame(index, "the " + std::to_string(extent.start - reached) +
                             " bytes before its local header belong to no entry");
        }
        // With [0,100), [20,40) and [50,120), the second does not move reached from 100, so the
        // third is matched against the first. The other condition lets the first entry count even
        // when it ends at 0.
        if (extent.end > reached || reaching == extents.size()) {
            reached = std::max(reached, extent.end);
            reaching = index;
        }
    }
    // Without entries there is none to blame, whatever the directory's offset.
    if (reaching == extents.size()) return faults;
    if (reached > directory_offset)
        blame(reaching, "its bytes run into the central directory");
    else if (reached < directory_offset)
        blame(reaching, "the " + std::to_string(directory_offset - reached) +
                            " bytes after it, before the central directory, belong to no entry");
    return faults;
}

}  // namespace utils
