#pragma once
// Names as text that every reader takes. On POSIX a name is bytes, and may be no UTF-8 at all (a file
// named in Latin-1 or Shift-JIS): such a name is shown with U+FFFD where its bytes do not read as UTF-8,
// never passed on as it is, since a JSON parser, a browser or a spreadsheet may refuse the whole output.

#include <string>
#include <string_view>

namespace utils {

// bytes as valid UTF-8: each maximal run of bytes that cannot begin or continue a well-formed sequence
// becomes one U+FFFD, as Unicode recommends ("a\xFF\xFE" -> "a\uFFFD\uFFFD"; "\xE4\xB8" before "a" ->
// "\uFFFDa"). Valid UTF-8 passes unchanged.
std::string valid_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

}  // namespace utils
