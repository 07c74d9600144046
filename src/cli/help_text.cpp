/*
 * Holds the words of --help and lays out the exit statuses from one table. exit_status_table has
 * two forms: for one command it keeps that command's rows and the general ones, and without a
 * command it takes all rows, each led by a name. Both hand each row to table_row, which wraps the
 * text and shows the number only where a new status begins. command_details and program_details
 * end or begin with these tables; their own paragraphs have their line breaks written in the
 * literals.
 */
#include "cli/help_text.h"

#include <optional>

namespace cli {

namespace {

// One meaning of an exit status: of one command, or of every command when command has no value.
struct ExitMeaning {
    // Written as a number in the table, not as an exit_ constant of commands.h, so a status
    // changed there has to be changed here too.
    int status;
    std::optional<Command> command;
    // Holds no line break and starts in lower case: table_row breaks it at spaces, and
    // exit_status_table() puts a name and a colon before it.
    const char* text;
};

// The one table of exit statuses, in the order they are shown.
const ExitMeaning exit_meanings[] = {
    {0, Command::list, "the files are listed"},
    {0, Command::archive, "every FOLDER is archived"},
    {0, Command::verify, "everything matches"},
    {0, Command::protect, "the recovery data is made"},
    {0, Command::repair, "the archive is repaired, or needed no repair"},
    {1, Command::archive, "a FOLDER could not be archived (the others are)"},
    {1, Command::verify, "something differs"},
    {1, Command::protect, "the archive does not check whole: no recovery data is made"},
    {1, Command::repair, "more slices are damaged than there are recovery slices: nothing is changed"},
    {2, std::nullopt,
     "could not check: an input cannot be read or is not the tool's, or standard output does not take the "
     "output (a full disk)"},
    {2, Command::verify, "or the report cannot be saved"},
    {2, Command::repair, "or there is no recovery data, or none that can be trusted"},
    {64, std::nullopt, "the command line is wrong: nothing is read or written"},
    {130, std::nullopt, "interrupted by Ctrl-C: the work stops, and nothing half-done is left"},
};

// Seven characters; table_row takes the width of the number column from it, so that numbers and
// indented lines stay aligned.
constexpr char status_indent[] = "       ";  // below "  130  "
// Includes the indent. table_row counts bytes, which are columns only while the texts are ASCII.
constexpr std::size_t line_width = 100;

// "  0    text", the text wrapped at spaces to line_width, its later lines (and the rows after it of the
// same status) indented below it.
std::string table_row(int status, bool first_of_status, const std::string& text)
{
    std::string row;
    if (first_of_status) {
        row = "  " + std::to_string(status);
        // sizeof counts the closing null as well, hence the - 1: "  0" is filled up to seven
        // characters, as "  130" is.
        row.resize(sizeof status_indent - 1, ' ');
    } else {
        row = status_indent;
    }
    // Where the current line begins within row, so that row.size() - line_start is the length of
    // that line alone and not of the lines before it.
    std::size_t line_start = 0;
    std::size_t word_start = 0;
    while (word_start < text.size()) {
        std::size_t word_end = text.find(' ', word_start);
        if (word_end == std::string::npos) word_end = text.size();
        const std::string word = text.substr(word_start, word_end - word_start);
        // The 1 is the space before the word. In the table of one command, the general text of
        // status 2 has reached 97 characters at "does not"; "take" would make 97 + 1 + 4 = 102,
        // over 100, so it starts a new line. The first word is never moved down, and a word too
        // long for a line is not split.
        if (row.size() - line_start + 1 + word.size() > line_width && word_start > 0) {
            row += "\n";
            // Taken after the line break and before the indent, so that the indent counts towards
            // the width.
            line_start = row.size();
            row += status_indent;
        } else if (word_start > 0) {
            row += ' ';
        }
        row += word;
        // Steps over the space; after the last word this passes the end of the text and ends the
        // loop.
        word_start = word_end + 1;
    }
    return row + "\n";
}

}  // namespace

// This word also leads the command's rows in exit_status_table(), as in "verify: something
// differs".
const char* command_name(Command command)
{
    switch (command) {
    case Command::list: return "list";
    case Command::archive: return "archive";
    case Command::verify: return "verify";
    case Command::protect: return "protect";
    case Command::repair: break;
    }
    return "repair";
}

// The text has no line break at its end, unlike that of command_details.
const char* command_summary(Command command)
{
    switch (command) {
    case Command::list: return "the files of FOLDER as a pick shows them: name, relative path, size, MD5";
    case Command::archive: return "for each FOLDER, what GO writes: FOLDER.zip, FOLDER.md5 and FOLDER.zip.md5";
    case Command::verify: return "an archive, a folder or its .md5 file against what was recorded";
    case Command::protect: return "recovery data for an archive that checks whole (PAR2 2.0)";
    case Command::repair: break;
    }
    return "rebuilds a damaged ARCHIVE from its recovery data";
}

// A value that no case names leaves details empty, and only the exit statuses are returned.
std::string command_details(Command command)
{
    std::string details;
    switch (command) {
    case Command::list:
        details =
            "The rows of a pick of FOLDER, top to bottom, one line each, the fields separated by tabs. --json:\n"
            "one object with every file, its size in bytes and as the window shows it (docs/json.md).\n";
        break;
    case Command::archive:
        details =
            "For each FOLDER a fresh pick and GO, as the window does after clean: FOLDER.zip (the record of\n"
            "who archived it and every file's MD5 in its comment), FOLDER.md5 and FOLDER.zip.md5 beside it,\n"
            "and the window's log lines on standard output. A path that is not a folder is reported and\n"
            "skipped. --recovery also makes the archive's recovery data as it is written.\n";
        break;
    case Command::verify:
        details =
            "PATH is an archive, checked against its comment, FOLDER.md5, FOLDER.zip.md5 and its recovery\n"
            "data when there is some; or a folder or its .md5 file: the files on disk against FOLDER.md5.\n"
            "The report: a header, a line per file that is not OK (every file with --all) and a verdict;\n"
            "--json: one object per PATH on one line, every file included (docs/json.md). --report saves\n"
            "the check of one PATH as well, as a table (FILE ending in .csv) or a page (.html, .htm).\n";
        break;
    case Command::protect:
        details =
            "Writes ARCHIVE.par2 and ARCHIVE.vol00+NN.par2 beside an archive that checks whole (against\n"
            "ARCHIVE.md5, or as verify checks it), NN recovery slices for PERCENT of its slices; par2cmdline\n"
            "and MultiPar verify and repair with them too.\n";
        break;
    case Command::repair:
        details =
            "Rebuilds a damaged or missing ARCHIVE from ARCHIVE.par2 and its volumes, checks the rebuilt\n"
            "one, keeps the damaged one as ARCHIVE.damaged and moves the rebuilt one over the archive's\n"
            "name in one step.\n";
        break;
    }
    // Each text above ends with a line break, so the one that leads here makes a blank line before
    // the table.
    return details + "\nExit status:\n" + exit_status_table(command);
}

std::string exit_status_table(Command command)
{
    std::string table;
    // Without a value at first, so that the first row differs from it and shows its number; an int
    // starting at 0 would hide the number of status 0.
    std::optional<int> last_status;
    for (const ExitMeaning& meaning : exit_meanings) {
        // A skipped row leaves last_status alone, so it stays the status of the last row printed.
        // For verify the rows are 0, 1, 2, 2, 64 and 130, and the second 2 is indented without its
        // number. Its text, "or the report cannot be saved", continues the general meaning above
        // it, so the general row has to come first in exit_meanings, and rows of one status have
        // to stand together.
        if (meaning.command && *meaning.command != command) continue;
        table += table_row(meaning.status, meaning.status != last_status, meaning.text);
        last_status = meaning.status;
    }
    return table;
}

std::string exit_status_table()
{
    std::string table;
    std::optional<int> last_status;
    for (const ExitMeaning& meaning : exit_meanings) {
        // The name is part of the text that table_row wraps, so a row may break at another word
        // here than in the table of one command.
        const std::string who = meaning.command ? command_name(*meaning.command) : "any command";
        table += table_row(meaning.status, meaning.status != last_status, who + ": " + meaning.text);
        last_status = meaning.status;
    }
    return table;
}

const char* program_summary()
{
    return "tarnwick-cli: the file work of the Tarnwick window from a console or a script: list a folder as a\n"
           "pick does, archive folders as GO does, check what was archived, protect an archive with recovery\n"
           "data and repair it.";
}

// Describes what other code does, such as the ASCII form that json_text writes, and has to follow
// changes there. A backslash meant for the reader is doubled in the literals; a single one before
// "u" would begin a universal character name.
std::string program_details()
{
    return "Exit status:\n" + exit_status_table() +
           "\n"
           "Output:\n"
           "  Results go to standard output: list's rows, archive's log lines (those of the window's log pane,\n"
           "  time-stamped, in Chinese as the window writes them; a failure there with its full report),\n"
           "  verify's report, protect's and repair's outcome, and JSON with --json (docs/json.md). Errors go\n"
           "  to standard error, one line each naming the file and the cause. The console's own texts are\n"
           "  English, the same words on every system, for the scripts that match them and the people who\n"
           "  search for them. A progress line follows long work on standard error when that is a terminal,\n"
           "  unless --quiet is given.\n"
           "  On POSIX paths are written as the shell names them (/srv/archive/proj.zip); the manifests, the\n"
           "  archive record and the window keep the Windows form (\\srv\\archive\\proj.zip) that they need.\n"
           "  On Windows a console gets every character as it is; a pipe or a file gets the text in the\n"
           "  console's code page (GBK on a Chinese system) with CR LF line breaks, as \"type\" and \"more\"\n"
           "  read it, a character that the code page lacks written as \\u followed by its code point in hex,\n"
           "  and JSON in ASCII with \\u escapes; with --utf8 it gets UTF-8 with LF line breaks instead.\n"
           "  A path that begins with \"-\" is given after \"--\".\n";
}

}  // namespace cli
