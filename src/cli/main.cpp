// tarnwick-cli: the tool's file work from a console or a script: list a folder as a pick does, archive
// folders as GO does, verify what was archived.

#include <exception>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "utils/base/version.h"
#include "utils/platform/console.h"

namespace {

const char usage[] =
    "usage: tarnwick-cli list FOLDER [--json]\n"
    "       tarnwick-cli archive --name NAME [--quiet] [--recovery PERCENT] FOLDER...\n"
    "       tarnwick-cli verify PATH... [--json] [--all] [--report FILE]\n"
    "       tarnwick-cli protect ARCHIVE [--recovery PERCENT]\n"
    "       tarnwick-cli repair ARCHIVE\n"
    "       tarnwick-cli --version\n"
    "\n"
    "list     the files of FOLDER as a pick shows them: name, relative path, size, MD5 (tab-separated)\n"
    "archive  for each FOLDER, what GO writes: FOLDER.zip, FOLDER.md5 and FOLDER.zip.md5\n"
    "         (--recovery: and the archive's recovery data, made as it is written)\n"
    "verify   PATH is an archive (checked against its comment, FOLDER.md5 and FOLDER.zip.md5),\n"
    "         or a folder or its .md5 file (the files on disk against FOLDER.md5);\n"
    "         --report FILE also saves the check of one PATH: a table (.csv) or a page (.html, .htm)\n"
    "protect  recovery data for an archive that checks whole: ARCHIVE.par2 and ARCHIVE.vol00+NN.par2\n"
    "         (PAR2 2.0, which par2cmdline and MultiPar repair with); PERCENT from 1 to 30, default 5\n"
    "repair   rebuilds a damaged ARCHIVE from its recovery data, keeping the damaged one as ARCHIVE.damaged\n"
    "\n"
    "exit status: 0 all well, 1 something differs (verify) or failed (archive),\n"
    "             2 an input cannot be read or is not the tool's, or the report cannot be saved,\n"
    "             130 interrupted\n";

// The command's exit status, before the output is flushed.
int run(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        (arguments.empty() ? cli::print_error : cli::print)(usage);
        return arguments.empty() ? cli::exit_unreadable : cli::exit_ok;
    }
    if (arguments[0] == "--version") {
        cli::print(std::string("tarnwick-cli ") + utils::program_version() + "\n");
        return cli::exit_ok;
    }
    const std::vector<std::string> words(arguments.begin() + 1, arguments.end());
    try {
        if (arguments[0] == "list") return cli::run_list(words);
        if (arguments[0] == "verify") return cli::run_verify(words);
        if (arguments[0] == "archive") return cli::run_archive(words);
        if (arguments[0] == "protect") return cli::run_protect(words);
        if (arguments[0] == "repair") return cli::run_repair(words);
        throw cli::UsageError("unknown command " + arguments[0]);
    } catch (const cli::UsageError& error) {
        cli::print_error(std::string("tarnwick-cli: ") + error.what() + "\n\n" + usage);
        return cli::exit_unreadable;
    } catch (const std::exception& error) {
        cli::print_error(std::string("tarnwick-cli: ") + error.what() + "\n");
        return cli::exit_unreadable;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return cli::finish_output(run(utils::platform::utf8_arguments(argc, argv)));
}
