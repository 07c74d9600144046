/*
 * Catches Ctrl-C before handing out the control, whose second part asks anew at each call whether
 * it was pressed.
 */
#include "cli/interruption.h"

#include "utils/platform/console.h"

namespace cli {

utils::WorkControl interruptible(std::function<void(const utils::Progress&)> report)
{
    utils::platform::catch_interrupt();
    return {std::move(report), [] { return utils::platform::interrupt_requested(); }};
}

bool interrupted() noexcept
{
    return utils::platform::interrupt_requested();
}

}  // namespace cli
