/*
 * Turns the facts of a check into the labelled lines above its file lines. header_lines visits
 * each fact with InEnglish, which picks the words and hands label and value to header_line for the
 * column and the escaping. A fact that yields an empty string leaves no line; the others keep the
 * order of header_facts. Nothing is kept between calls.
 */
#include "cli/header_lines.h"

#include <variant>

#include "utils/base/utf8_text.h"
#include "utils/checking/header_facts.h"
#include "utils/platform/shell_paths.h"

namespace cli {

namespace {

namespace fact = utils::fact;
using utils::ArchiveMd5State;
using utils::Subject;

// Pads the label with spaces to 13 characters: "date" gets nine after it, "archive MD5" gets two.
// The same resize would cut a longer label, so one of 13 characters or more needs a wider column.
std::string header_line(const std::string& label, const std::string& value)
{
    std::string line = label;
    line.resize(13, ' ');
    return line + utils::visible_text(value) + "\n";
}

// Without a default, a compiler can warn of an enumerator that has no case; the return after the
// switch gives every path a label.
const char* field_label(fact::RecordField::Name name)
{
    using Name = fact::RecordField::Name;
    switch (name) {
    case Name::archived_by: return "archived by";
    case Name::date: return "date";
    case Name::started: return "started";
    case Name::ended: break;
    }
    return "ended";
}

std::string archive_md5_text(const fact::ArchiveMd5& md5)
{
    const std::string& name = md5.manifest_name;
    const std::string state = archive_md5_state_name(md5.state);
    switch (md5.state) {
    case ArchiveMd5State::ok: return state + " against " + name;
    case ArchiveMd5State::changed:
        // The name is looked at before the digests: when the manifest names another file, that
        // name is told and neither MD5 is shown.
        if (!md5.names_other.empty())
            return state + ": " + name + " names another file, " + utils::visible_text(md5.names_other);
        return state + ": " + md5.md5 + ", " + name + " records " + md5.recorded_md5;
    case ArchiveMd5State::absent: break;
    }
    return "not checked: no " + name;
}

// "10 recovery slices for 98 slices: whole", "repairable: 3 damaged slices, 10 recovery slices".
std::string recovery_text(const fact::Recovery& fact)
{
    // An unreadable state is told by its problem alone, before the slice counts are looked at.
    if (fact.state == fact::Recovery::State::unreadable)
        return "unreadable: " + utils::platform::with_shell_paths(fact.problem);
    const utils::RecoveryFacts& recovery = fact.facts;
    // Asked first, so the text below speaks only of an archive that is not whole, repairable or
    // not.
    if (recovery.whole())
        return std::to_string(recovery.recovery_slices) + " recovery slices for " + std::to_string(recovery.slices) +
               " slices: whole";
    return (recovery.repairable() ? "repairable: " : "not repairable: ") +
           std::to_string(recovery.damaged_slices.size()) + " damaged slices, " +
           std::to_string(recovery.recovery_slices) + " recovery slices";
}

// Each fact's line, or "" for one the console leaves out.
struct InEnglish {
    std::string operator()(const fact::Checked& checked) const
    {
        return header_line(checked.subject == Subject::archive ? "archive" : "folder",
                           utils::platform::shell_path(checked.path));
    }
    std::string operator()(const fact::RecordField& field) const
    {
        // A field without a value still gets its line, so that its loss is seen.
        return header_line(field_label(field.name), field.value.value_or("(lost: the comment was cut)"));
    }
    std::string operator()(const fact::Comment& comment) const
    {
        if (!comment.cut) return header_line("comment", std::to_string(comment.files) + " files recorded");
        return header_line("comment", "cut at the ZIP limit, " + std::to_string(comment.bytes) + " bytes: " +
                                          std::to_string(comment.files) + " files still recorded, the rest lost");
    }
    std::string operator()(const fact::Manifest& manifest) const
    {
        return header_line("manifest", manifest.present
                                           ? manifest.name + ", " + std::to_string(manifest.files) + " files"
                                           : "none (" + manifest.name + " absent)");
    }
    std::string operator()(const fact::ArchiveMd5& md5) const
    {
        return header_line("archive MD5", archive_md5_text(md5));
    }
    std::string operator()(const fact::Recovery& recovery) const
    {
        // The texts are joined as they are, so an empty one adds not even a line break.
        if (recovery.state == fact::Recovery::State::none) return "";
        return header_line("recovery", recovery_text(recovery));
    }
    std::string operator()(const fact::OtherFolderLines& other) const
    {
        return header_line("other lines", std::to_string(other.lines) +
                                              " lines of other folders archived before without clean, not checked");
    }
    // The notes after the file lines name each repeated path.
    std::string operator()(const fact::RepeatedPaths&) const { return ""; }
    std::string operator()(const fact::Found& found) const
    {
        const char* where = found.subject == Subject::archive ? " archived" : " on disk";
        return header_line("files", std::to_string(found.files) + where);
    }
};

}  // namespace

// archive_md5_text begins with this word, so a change here changes the header line as well.
const char* archive_md5_state_name(ArchiveMd5State state)
{
    switch (state) {
    case ArchiveMd5State::ok: return "OK";
    case ArchiveMd5State::changed: return "CHANGED";
    case ArchiveMd5State::absent: break;
    }
    return "ABSENT";
}

std::string header_lines(const utils::CheckReport& report)
{
    std::string lines;
    // std::visit needs a call for each kind of fact that the variant can hold: a new kind without
    // an overload in InEnglish does not compile.
    for (const utils::HeaderFact& fact : utils::header_facts(report)) lines += std::visit(InEnglish{}, fact);
    return lines;
}

}  // namespace cli
