/*
 * Turns shown paths, alone or inside a message, into the separators of the platform's shell. On
 * Windows only the slashed relative form needs changing; on POSIX only the shown forms do.
 */
#include "utils/platform/shell_paths.h"

#include "utils/base/shown_paths.h"

namespace utils::platform {

#ifdef _WIN32

std::string shell_path(std::string_view shown)
{
    return std::string(shown);
}

std::string shell_relative_path(std::string_view slashed)
{
    return with_backslashes(slashed);
}

std::string with_shell_paths(std::string_view message)
{
    return std::string(message);
}

#else

std::string shell_path(std::string_view shown)
{
    return with_slashes(shown);
}

std::string shell_relative_path(std::string_view slashed)
{
    return std::string(slashed);
}

std::string with_shell_paths(std::string_view message)
{
    std::string text;
    text.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const std::string_view rest = message.substr(i);
        // Only the backslash is kept here; later turns copy the rest of the escape. The match is
        // case-sensitive: "\x5C" stays, "\x5c" becomes "/x5c".
        const bool escape = rest.starts_with("\\x5C") || rest.starts_with("\\x0A") || rest.starts_with("\\x0D");
        text += message[i] == '\\' && !escape ? '/' : message[i];
    }
    return text;
}

#endif

}  // namespace utils::platform
