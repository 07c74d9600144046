#include "main/gui_start.h"

int main(int argc, char* argv[])
{
    return gui_start(argc, argv);
}
