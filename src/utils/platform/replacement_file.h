#pragma once
// Outputs that replace an earlier file of the same name only when complete: written under a temporary
// name beside the final one, flushed, then renamed over it. A failure, a full disk or a crash never
// leaves a half-written file under the final name nor destroys the earlier one, and a link planted at
// the final name is replaced, never written through.

#include <optional>
#include <string>
#include <string_view>

#include "utils/platform/file_io.h"

namespace utils::platform {

class ReplacementFile {
public:
    // Creates final_shown + ".tmp-" + 16 random hex digits as a new, locked file. Throws FileError; its
    // messages, and those of out(), name final_shown, the output the user knows.
    explicit ReplacementFile(std::string final_shown);
    // Removes the temporary file unless commit() has moved it.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    OutputFile& out() noexcept { return out_; }
    const std::string& temporary_path() const noexcept { return temporary_path_; }

    // Flushes the file to the disk and closes it, leaving the final name as it is, so that several
    // outputs can all be complete before any replaces its earlier file. Throws FileError.
    void complete();
    // Completes the file if that is not done, and moves it over the final name. Throws FileError.
    void commit();

private:
    std::string final_path_;
    std::string temporary_path_;
    OutputFile out_;
    bool completed_ = false;
    bool committed_ = false;
};

// The final name whose temporary file name (one component) is, when it is named as a ReplacementFile
// names one; no value otherwise.
std::optional<std::string_view> final_name_of_temporary(std::string_view name) noexcept;

// Whether name (one component) is that of a temporary file of the final name final_name.
bool is_temporary_name_of(std::string_view name, std::string_view final_name) noexcept;

// Removes the temporary files beside final_shown that runs killed while writing it left behind: those
// named like a ReplacementFile's of it that no open file holds locked. Reports nothing.
void remove_abandoned_temporary_files(const std::string& final_shown) noexcept;

}  // namespace utils::platform
