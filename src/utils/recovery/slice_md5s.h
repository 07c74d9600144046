#pragma once
// The MD5s of many slices of one length at once. Recovery data needs the MD5 of every slice of an
// archive; one MD5 cannot be split across a vector's lanes, but several slices' MD5s can share them:
// on x86-64 processors with AVX2 each 32-bit lane of a vector runs the MD5 of its own slice, 8 at once
// (16 with AVX-512). Elsewhere the slices are hashed one after another by the system's MD5.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/base/md5_digest.h"

namespace utils {

// How many slices slice_md5s hashes side by side here: 16 with AVX-512, 8 with AVX2, else 1.
std::size_t slice_md5_lanes();

// The lane counts this processor can run, the widest last (1: the system's MD5, one slice at a time).
std::vector<std::size_t> slice_md5_lanes_here();

// The MD5 of each of the slices (each bytes long) that slices point to, in their order, side by side
// in slice_md5_lanes() lanes or in the lanes given, which must be one of slice_md5_lanes_here().
std::vector<Md5Digest> slice_md5s(const std::vector<const std::uint8_t*>& slices, std::size_t bytes);
std::vector<Md5Digest> slice_md5s(const std::vector<const std::uint8_t*>& slices, std::size_t bytes, std::size_t lanes);

}  // namespace utils
