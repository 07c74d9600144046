/*
 * Copies text character by character, writing control characters and malformed bytes as escapes so
 * that they show instead of acting on the terminal.
 */
#include "cli/visible_text.h"

#include <cstdio>

#include "utils/base/utf8_text.h"

namespace cli {

namespace {

void append_escaped(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) {
        // Four characters and the terminating null.
        char escaped[5];
        // Without the unsigned char step a negative char would print as FFFFFF9B, not 9B.
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += escaped;
    }
}

bool is_control(std::string_view character)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
    // C1 controls are encoded as C2 80 to C2 9F; C2 A0, the no-break space, passes.
    return lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

}  // namespace

std::string visible_text(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const utils::Utf8Start start = utils::utf8_start(utf8.substr(at));
        const std::string_view character = utf8.substr(at, start.bytes);
        if (!start.well_formed || is_control(character)) append_escaped(out, character);
        else out += character;
        at += start.bytes;
    }
    return out;
}

}  // namespace cli
