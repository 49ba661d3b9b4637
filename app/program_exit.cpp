/*
 * Prints the failure and hands the status back, so that a caller can write `return fail(...)`.
 */
#include "app/program_exit.h"

#include <iostream>

int fail(const std::string& message, int status)
{
    std::cerr << PROGRAM_NAME << ": " << message << std::endl;
    return status;
}
