/*
 * Passes the process's arguments to RunRegisterProgram and returns its exit code.
 */
#include "RVX3402.h"

int main(int argc, char **argv)
{
    return RunRegisterProgram(argc, argv);
}
