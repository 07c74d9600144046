#pragma once
// The words after the command's name: options ("--json", "--name NAME", "--name=NAME") and operands.

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A command line that the command cannot take; its message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
public:
    // flags: options without a value; valued: options that take one. "--" ends the options. Throws
    // UsageError for an unknown option or a missing value.
    CommandLine(const std::vector<std::string>& words, const std::set<std::string>& flags,
                const std::set<std::string>& valued);

    bool has(const std::string& flag) const { return flags_.count(flag) != 0; }
    std::optional<std::string> value(const std::string& option) const;
    const std::vector<std::string>& operands() const noexcept { return operands_; }

private:
    std::set<std::string> flags_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> operands_;
};

// The shown form of a path given on the command line, as the window's folder chooser gives it:
// absolute, without "." and "..", without a separator at the end (except a root's), backslashes
// between components. Throws FileError, as a pick does, for a path with a name that the shown form
// cannot carry (platform::shown_from_native).
std::string shown_path_of(const std::string& argument);

// The percent of recovery data that --recovery gives: a whole number from 1 to 30; 5 when the option
// is not given. Throws UsageError for any other value.
unsigned recovery_percent_of(const std::optional<std::string>& value);

}  // namespace cli
