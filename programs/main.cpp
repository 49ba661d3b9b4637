/*
 * Hands the command line and qt_windows() to program_main, returning its result.
 */
#include "app/program.h"
#include "viewer/run_windows_qt.h"

int main(int argc, char** argv)
{
    return program_main(argc, argv, qt_windows());
}
