#pragma once
// The MD5s of many slices of one length at once. Recovery data needs the MD5 of every slice of an
// archive; one MD5 cannot be split across a vector's lanes, but sixteen slices' MD5s can share them:
// on x86-64 processors with AVX-512 each 32-bit lane of a vector runs the MD5 of its own slice. Elsewhere
// the slices are hashed one after another by the system's MD5.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/base/md5_digest.h"

namespace utils {

// How many slices slice_md5s hashes side by side here: 16 with AVX-512, else 1.
std::size_t slice_md5_lanes();

// The MD5 of each of the slices (each bytes long) that slices point to, in their order.
std::vector<Md5Digest> slice_md5s(const std::vector<const std::uint8_t*>& slices, std::size_t bytes);

}  // namespace utils
