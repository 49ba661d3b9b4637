#include "report.h"

#include <iostream>

#include "settings.h"

void report_line(const char* label)
{
    Settings::inst()->_log << label << std::endl;
    std::cout << label << std::endl;
}

void report_line(const char* label, float value)
{
    Settings::inst()->_log << label << double(value) << std::endl;
    std::cout << label << double(value) << std::endl;
}
