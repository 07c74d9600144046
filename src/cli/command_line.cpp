#include "cli/command_line.h"

#include <filesystem>

#include "utils/platform/paths.h"
#include "utils/recovery/recovery_files.h"

namespace cli {

CommandLine::CommandLine(const std::vector<std::string>& words, const std::set<std::string>& flags,
                         const std::set<std::string>& valued)
{
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (options_ended || word.size() < 2 || word.rfind("--", 0) != 0) {
            operands_.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string option = word.substr(0, equals);
        if (valued.count(option)) {
            if (equals != std::string::npos) {
                values_.emplace_back(option, word.substr(equals + 1));
            } else if (i + 1 < words.size()) {
                values_.emplace_back(option, words[++i]);
            } else {
                throw UsageError(option + " needs a value");
            }
        } else if (flags.count(option) && equals == std::string::npos) {
            flags_.insert(option);
        } else {
            throw UsageError("unknown option " + word);
        }
    }
}

std::optional<std::string> CommandLine::value(const std::string& option) const
{
    // The last one given counts, as with most programs.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if (it->first == option) return it->second;
    return std::nullopt;
}

std::string shown_path_of(const std::string& argument)
{
    const std::u8string utf8(argument.begin(), argument.end());
    const std::u8string normal = std::filesystem::absolute(std::filesystem::path(utf8)).lexically_normal().u8string();
    std::string shown = utils::platform::shown_from_native(std::string(normal.begin(), normal.end()));
    // A root keeps its separator: "\" on POSIX, "D:\" on Windows.
    const auto is_root = [&] { return shown.size() == 1 || (shown.size() == 3 && shown[1] == ':'); };
    while (shown.size() > 1 && shown.back() == '\\' && !is_root()) shown.pop_back();
    return shown;
}

unsigned recovery_percent_of(const std::optional<std::string>& value)
{
    if (!value) return utils::default_recovery_percent;
    unsigned percent = 0;
    for (const char digit : *value) {
        if (digit < '0' || digit > '9' || percent > utils::most_recovery_percent) {
            percent = 0;
            break;
        }
        percent = percent * 10 + static_cast<unsigned>(digit - '0');
    }
    if (percent < utils::least_recovery_percent || percent > utils::most_recovery_percent)
        throw UsageError("--recovery takes a whole percent from 1 to 30, not " + *value);
    return percent;
}

}  // namespace cli
