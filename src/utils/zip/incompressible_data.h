#pragma once
// Data that deflate cannot shrink (photos, archives, encrypted files) costs a level-6 deflate its whole
// match search, only for the result to be kept in stored blocks. A quick trial on samples tells such
// data apart, so that it goes into stored blocks at once. The stream stays plain deflate, and it is as
// long as level 6 makes it, give or take a few bytes per 64 KiB.

#include <string_view>

namespace utils {

// Whether the fastest deflate saves less than 2% on each of up to three 16 KiB samples of bytes (its
// start, middle and end). Bytes shorter than 64 KiB are never judged incompressible: trying them costs
// little.
bool looks_incompressible(std::string_view bytes);

}  // namespace utils
