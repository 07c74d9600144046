#pragma once
// What a check's verdict rests on, in no language: the files, how many are in each state, the archive's
// own MD5 and what its recovery data can do. They are counted here once, in one pass over the files, for
// the views that word them (check_verdict in Chinese, the console's text and JSON reports in English). A
// view may leave a fact out or list the states in its own order, but never counts anew.

#include <array>
#include <cstddef>
#include <optional>

#include "utils/checking/check_report.h"

namespace utils {

struct VerdictFacts {
    bool unreadable = false;  // the archive could not be read: no file was checked
    std::size_t files = 0;
    std::array<std::size_t, all_file_states.size()> files_in_state{};  // by FileState
    bool archive_md5_changed = false;
    // Set when the archive's recovery data finds it damaged: whether that data can repair it.
    std::optional<bool> repairable;

    std::size_t count(FileState state) const { return files_in_state[static_cast<std::size_t>(state)]; }
    // The archive could be read, every file is OK and the archive's own MD5, where it is recorded, matches.
    bool all_match() const { return !unreadable && !archive_md5_changed && count(FileState::ok) == files; }
};

VerdictFacts verdict_facts(const CheckReport& report);

}  // namespace utils
