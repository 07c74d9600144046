// tarnwick-cli: the tool's file work from a console or a script: list a folder as a pick does, archive
// folders as GO does, verify what was archived, protect and repair archives with recovery data.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "utils/platform/clock.h"
#include "utils/platform/console.h"

int main(int argc, char** argv)
{
    utils::platform::settle_local_time_zone();
    return cli::finish_output(cli::run_command_line(utils::platform::utf8_arguments(argc, argv)));
}
