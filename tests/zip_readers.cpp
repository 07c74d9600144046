/*
 * Runs outside ZIP readers as shell commands and turns what they report into values the tests can
 * compare. Each reader's command line is built with quoted and goes through run_command, which
 * returns the exit code and the printed text. For unzip, 7z and Java that result is the answer.
 * For zipfile the text is parsed further, one line per archive or entry, with free text carried as
 * hex so that spaces and line breaks in names cannot split a field.
 */
#include "zip_readers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

// Two digits make one byte, so "4a6f" gives "Jo". An odd last digit is dropped, empty input gives
// an empty string, and a pair that does not start with a hex digit makes std::stoi throw.
std::string from_hex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The key=value pairs of one line of zip_check.py's output.
std::map<std::string, std::string> fields_of(std::istringstream& line)
{
    std::map<std::string, std::string> fields;
    std::string pair;
    while (line >> pair) {
        // Split at the first '=', so a value may hold more of them; a word without one is skipped.
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos) fields[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    return fields;
}

}  // namespace

std::string quoted(const std::filesystem::path& path)
{
    std::string text = "'";
    for (char c : path.string()) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'') text += "'\\''";
        else text += c;
    }
    return text + "'";
}

CommandResult run_command(const std::string& command)
{
    CommandResult result;
    // The redirection binds to the last command only: in "a; b" the errors of a are not collected.
    // A program the shell cannot find still gives a pipe, and shows up as exit code 127.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    // Reading to the end comes first, so the child is not cut off while still writing.
    const int status = ::pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ZipFacts read_with_zipfile(const std::filesystem::path& archive)
{
    const CommandResult run =
        run_command(quoted(TARNWICK_PYTHON) + " " + quoted(ZIP_CHECK_SCRIPT) + " " + quoted(archive));
    if (run.exit_code != 0) throw std::runtime_error("zipfile cannot read " + archive.string() + ":\n" + run.output);

    ZipFacts facts;
    std::istringstream lines(run.output);
    std::string text;
    while (std::getline(lines, text)) {
        std::istringstream line(text);
        std::string kind;
        line >> kind;
        auto fields = fields_of(line);
        if (kind == "archive") {
            facts.comment = from_hex(fields["comment_hex"]);
            facts.comment_gbk = from_hex(fields["comment_gbk_hex"]);
            facts.bad_entry = from_hex(fields["bad_entry_hex"]);
        } else if (kind == "entry") {
            ZipEntryFacts entry;
            entry.name = from_hex(fields["name_hex"]);
            entry.flag_bits = static_cast<unsigned>(std::stoul(fields["flag_bits"]));
            entry.date_time = fields["date_time"];
            entry.crc = static_cast<std::uint32_t>(std::stoul(fields["crc"]));
            // A 64-bit parse, since sizes and offsets may pass 4 GiB. A missing number field reads
            // as empty text and makes the parse throw.
            entry.file_size = std::stoull(fields["file_size"]);
            entry.compress_size = std::stoull(fields["compress_size"]);
            entry.compress_type = static_cast<unsigned>(std::stoul(fields["compress_type"]));
            entry.create_system = static_cast<unsigned>(std::stoul(fields["create_system"]));
            entry.extract_version = static_cast<unsigned>(std::stoul(fields["extract_version"]));
            entry.external_attr = static_cast<std::uint32_t>(std::stoul(fields["external_attr"]));
            entry.header_offset = std::stoull(fields["header_offset"]);
            entry.data = from_hex(fields["data_hex"]);
            entry.kept_md5 = fields["kept_md5"];
            facts.entries.push_back(std::move(entry));
        } else {
            // Standard error is merged into the output, so a warning printed there ends up here
            // too.
            throw std::runtime_error("unexpected output of zip_check.py: " + text);
        }
    }
    return facts;
}

CommandResult test_with_unzip(const std::filesystem::path& archive)
{
    return run_command("unzip -tq " + quoted(archive));
}

CommandResult test_with_7z(const std::filesystem::path& archive)
{
    return run_command("7z t " + quoted(archive));
}

std::optional<CommandResult> test_with_java(const std::filesystem::path& archive)
{
    if (std::string(TARNWICK_JAVA).empty()) return std::nullopt;
    return run_command(quoted(TARNWICK_JAVA) + " " + quoted(JAVA_ZIP_READERS) + " " + quoted(archive));
}

void expect_readers_pass(const std::filesystem::path& archive)
{
    const auto unzip = test_with_unzip(archive);
    EXPECT_EQ(unzip.exit_code, 0) << unzip.output.substr(0, 2000);
    const auto seven_zip = test_with_7z(archive);
    EXPECT_EQ(seven_zip.exit_code, 0) << seven_zip.output.substr(0, 2000);
}

}  // namespace test_support
