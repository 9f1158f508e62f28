/*
 * Passes the process's arguments to RunEntryProgram and returns its exit code.
 */
#include "RVX3401.h"

int main(int argc, char **argv)
{
    return RunEntryProgram(argc, argv);
}
