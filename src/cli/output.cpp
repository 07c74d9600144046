#include "cli/commands.h"
#include "utils/platform/console.h"

namespace cli {

void print(const std::string& utf8)
{
    utils::platform::write_text(utils::platform::ConsoleStream::out, utf8);
}

void print_error(const std::string& utf8)
{
    utils::platform::write_text(utils::platform::ConsoleStream::err, utf8);
}

}  // namespace cli
