/*
 * Settles the local time zone before the windows start.
 */
#include "main/gui_start.h"
#include "utils/platform/clock.h"

int main(int argc, char* argv[])
{
    utils::platform::settle_local_time_zone();
    return gui_start(argc, argv);
}
