/*
 * Turns a list of arguments into one command's filled options, runs that command and returns an
 * exit status. run_command_line looks for --utf8, builds the CLI11 program and has add_commands
 * bind the options to its local structs, which the parse then fills in place. The struct of the
 * named command is copied into a variant, and run_chosen picks the matching run function by its
 * type. Refused arguments, whether the parse or the command itself objects, go through refuse and
 * give exit_usage; other exceptions that leave a command give exit_unreadable. The structs must
 * live until the parse is over, since CLI11 holds references to their fields.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <variant>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "utils/base/utf8_text.h"
#include "utils/base/version.h"
#include "utils/checking/report_file.h"
#include "utils/platform/console.h"
#include "utils/record/archive_record.h"
#include "utils/recovery/recovery_files.h"

namespace cli {

namespace {

// The options of the command that the command line names.
using ChosenCommand = std::variant<ListOptions, ArchiveOptions, VerifyOptions, ProtectOptions, RepairOptions>;

// Said in the option's own help, not after its name.
const CLI::Validator recovery_range =
    CLI::Range(utils::least_recovery_percent, utils::most_recovery_percent).description("");

// The window's own check of the name: one that would break the record or forge a field of it.
const CLI::Validator record_name(
    [](std::string& name) {
        // CLI11 reads an empty string from a validator as acceptance and other text as the reason
        // for refusal. An empty name is tested first so that it gets its own message.
        if (name.empty()) return std::string("NAME is empty: GO needs a name");
        if (!utils::is_record_name(name)) return std::string("NAME holds a line break or another control character");
        return std::string();
    },
    "", "NAME");

// Runs within the parse, so a FILE with the wrong ending is refused before run_verify begins its
// work.
const CLI::Validator report_name(
    [](std::string& file) {
        return utils::report_format_of(file) ? std::string() : std::string("FILE must end in .csv, .html or .htm");
    },
    "", "FILE");

void add_quiet(CLI::App& command, bool& quiet)
{
    command.add_flag("-q,--quiet", quiet, "no progress line on standard error");
}

// The program owns the returned App: the pointer must not be deleted, and is good for as long as
// the program lives.
CLI::App* add_command(CLI::App& program, Command command)
{
    CLI::App* app = program.add_subcommand(command_name(command), command_summary(command));
    app->set_help_flag("-h,--help", "print this help and exit");
    app->group("Commands");
    app->footer(command_details(command));
    // --utf8 may follow the command's name too.
    app->fallthrough();
    return app;
}

// The command lines every command takes, bound to options.
void add_commands(CLI::App& program, ListOptions& list, ArchiveOptions& archive, VerifyOptions& verify,
                  ProtectOptions& protect, RepairOptions& repair)
{
    CLI::App* app = add_command(program, Command::list);
    app->add_option("FOLDER", list.folder, "the folder to list")->required()->type_name("");
    app->add_flag("-j,--json", list.json, "one JSON object instead of lines");
    add_quiet(*app, list.quiet);

    app = add_command(program, Command::archive);
    app->add_option("-n,--name", archive.name, "who archives: the name the record gives")
        ->required()
        ->type_name("NAME")
        ->check(record_name);
    app->add_option("-r,--recovery", archive.recovery_percent, "also make recovery data, PERCENT from 1 to 30")
        ->type_name("PERCENT")
        ->check(recovery_range);
    add_quiet(*app, archive.quiet);
    // FOLDER fills a vector, so it takes one or more operands, and run_archive goes through them
    // in the order given.
    app->add_option("FOLDER", archive.folders, "the folders to archive, one after another")->required()->type_name("");

    app = add_command(program, Command::verify);
    app->add_option("PATH", verify.paths, "archives, folders or .md5 files to check")->required()->type_name("");
    app->add_flag("-j,--json", verify.json, "one JSON object per PATH instead of the report");
    app->add_flag("-a,--all", verify.all, "a line for every file, OK ones included");
    app->add_option("-o,--report", verify.report, "also save the check of one PATH as FILE (.csv, .html, .htm)")
        ->type_name("FILE")
        ->check(report_name);
    add_quiet(*app, verify.quiet);

    app = add_command(program, Command::protect);
    // Must come before capture_default_str below, which reads the field at that moment to show the
    // default in the help. A line without -r leaves this value in place.
    protect.recovery_percent = utils::default_recovery_percent;
    app->add_option("ARCHIVE", protect.archive, "the archive to protect")->required()->type_name("");
    app->add_option("-r,--recovery", protect.recovery_percent, "recovery slices for PERCENT of the slices, 1 to 30")
        ->type_name("PERCENT")
        ->check(recovery_range)
        ->capture_default_str();
    add_quiet(*app, protect.quiet);

    app = add_command(program, Command::repair);
    app->add_option("ARCHIVE", repair.archive, "the archive to repair")->required()->type_name("");
    add_quiet(*app, repair.quiet);
}

// The command that ran the parse, or the program itself.
const CLI::App& chosen_app(const CLI::App& program)
{
    // Without arguments, get_subcommands gives the commands met in the parse, not those
    // registered. It is empty before the parse or when no command was named.
    const std::vector<CLI::App*> chosen = program.get_subcommands();
    return chosen.empty() ? program : *chosen.front();
}

int refuse(const CLI::App& program, const std::string& why)
{
    const CLI::App& app = chosen_app(program);
    // Compares addresses to tell the program from a command. A refusal within archive starts with
    // "tarnwick-cli archive: " and points to "tarnwick-cli archive --help".
    const std::string name = &app == &program ? "tarnwick-cli" : "tarnwick-cli " + app.get_name();
    // The reason can quote a word the user typed, so it goes through visible_text before it
    // reaches the console.
    print_error(name + ": " + utils::visible_text(why) + "\nRun \"" + name + " --help\" for its usage.\n");
    return exit_usage;
}

int run_chosen(const ChosenCommand& command)
{
    // One overload for each alternative of ChosenCommand: a new options type in the variant does
    // not compile until it has its own here.
    struct Run {
        int operator()(const ListOptions& options) const { return run_list(options); }
        int operator()(const ArchiveOptions& options) const { return run_archive(options); }
        int operator()(const VerifyOptions& options) const { return run_verify(options); }
        int operator()(const ProtectOptions& options) const { return run_protect(options); }
        int operator()(const RepairOptions& options) const { return run_repair(options); }
    };
    return std::visit(Run{}, command);
}

}  // namespace

int run_command_line(const std::vector<std::string>& arguments)
{
    // Before anything is printed, refusals and help included: how text goes to a pipe on Windows.
    const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
    // The search stops at "--", because what follows is operands: in "verify -- --utf8" the last
    // word is a path, not the flag.
    if (std::find(arguments.begin(), options_end, "--utf8") != options_end)
        utils::platform::write_utf8_when_redirected();

    CLI::App program(program_summary(), "tarnwick-cli");
    program.get_formatter()->label("SUBCOMMAND", "COMMAND");
    program.set_help_flag("-h,--help", "print this help and exit");
    program.footer(program_details());
    program.set_version_flag("-V,--version", std::string("tarnwick-cli ") + utils::program_version(),
                             "print the version and exit");
    // Registered so that the parse accepts the flag and the help lists it. The variable is not
    // read afterwards, as the search above has already acted.
    bool utf8 = false;
    program.add_flag("--utf8", utf8, "on Windows, UTF-8 to a pipe or a file instead of the console's code page");
    // Sets both the least and the most to one; a line that names no command ends in the
    // RequiredError handled below.
    program.require_subcommand(1);
    ListOptions list;
    ArchiveOptions archive;
    VerifyOptions verify;
    ProtectOptions protect;
    RepairOptions repair;
    add_commands(program, list, archive, verify, protect, repair);

    const std::string no_command = "a command is needed: list, archive, verify, protect or repair";
    if (arguments.empty()) return refuse(program, no_command);
    // CLI11 takes words from the back of the vector and uses it up: "verify -a x.zip" is handed
    // over as x.zip, -a, verify. The copy keeps arguments whole for the search for an unknown word
    // below.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as CLI11 takes them
    try {
        // Help, version and a missing requirement are all kinds of ParseError in CLI11, so their
        // handlers must stand before the general one, or it would report a request for help as a
        // refusal.
        program.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CLI11 passes this on to the command that was named, so "list --help" prints the help of
        // list, not the program's.
        print(program.help());
        return exit_ok;
    } catch (const CLI::CallForVersion& version) {
        print(std::string(version.what()) + "\n");
        return exit_ok;
    } catch (const CLI::RequiredError& refused) {
        // A command was named, so what is missing is something that command requires, such as
        // --name for archive, and CLI11's own message says which.
        if (!program.get_subcommands().empty()) return refuse(program, refused.what());
        // No word named a command: the first that is not --utf8 says why.
        const auto word = std::find_if(arguments.begin(), arguments.end(), [](const std::string& w) { return w != "--utf8"; });
        if (word == arguments.end()) return refuse(program, no_command);
        // For "--utf8 lst" the word is lst and the reason "unknown command lst"; for "--jsn" it is
        // "unknown option --jsn".
        return refuse(program, (word->rfind('-', 0) == 0 ? "unknown option " : "unknown command ") + *word);
    } catch (const CLI::ParseError& refused) {
        return refuse(program, refused.what());
    }

    const std::string name = chosen_app(program).get_name();
    ChosenCommand command;
    // These words must match what command_name gives, since add_command registers the commands
    // under those names. The last branch stands for repair without testing for it, so a new
    // command needs its own test above it.
    if (name == "list") command = list;
    else if (name == "archive") command = archive;
    else if (name == "verify") command = verify;
    else if (name == "protect") command = protect;
    else command = repair;
    try {
        return run_chosen(command);
    } catch (const UsageError& refused) {
        // The program still holds the result of its parse, so this refusal names the command just
        // as a parse error does.
        return refuse(program, refused.what());
    } catch (const std::exception& failure) {
        report_error(failure.what());
        return exit_unreadable;
    }
}

}  // namespace cli
