/*
 * Reduces a report to the counts and flags its verdict needs, using each file's state as an index.
 */
#include "utils/checking/verdict_facts.h"

namespace utils {

VerdictFacts verdict_facts(const CheckReport& report)
{
    VerdictFacts facts;
    facts.unreadable = report.unreadable.has_value();
    facts.files = report.files.size();
    for (std::size_t i = 0; i < report.files.size(); ++i)
        ++facts.files_in_state[static_cast<std::size_t>(report.files.state(i))];
    facts.archive_md5_changed = report.archive_md5_state == ArchiveMd5State::changed;
    // Stays without a value for whole archives, so false means damage beyond repair.
    if (report.recovery && !report.recovery->whole()) facts.repairable = report.recovery->repairable();
    return facts;
}

}  // namespace utils
