#pragma once
// Text printed for a person, made safe for a terminal: names can hold any byte but a slash.

#include <string>
#include <string_view>

namespace cli {

// The text with each byte a terminal would act on or could not show written as "\xNN", the form the
// errors use for the bytes a shown path cannot carry: control characters (0x00-0x1F, 0x7F and the C1
// range U+0080-U+009F) and bytes that are not part of a UTF-8 character. Everything else, Chinese
// included, passes as it is, so a tab cannot split a row of tab-separated fields, nor an escape byte
// reach the terminal.
std::string visible_text(std::string_view utf8);

}  // namespace cli
