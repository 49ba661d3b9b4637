/*
 * Writes the closing report: report_final_results passes through report_line for each figure,
 * while log_record_text builds a string and leaves writing it to its caller.
 */
#include "engine/report.h"

#include <iostream>
#include <sstream>

#include "engine/settings.h"

void report_line(const char* label)
{
    Settings& s = *Settings::inst();
    s._log << label << std::endl;
    // Must directly follow the log write: check_log takes the reason for a failure from errno,
    // which the write to standard output could overwrite.
    s.check_log();
    std::cout << label << std::endl;
}

void report_line(const char* label, float value)
{
    Settings& s = *Settings::inst();
    s._log << label << double(value) << std::endl;
    s.check_log();
    std::cout << label << double(value) << std::endl;
}

void report_final_results(const Stats& s)
{
    report_line("Final results:");
    report_line("Fitness min:", s.min);
    report_line("Fitness max:", s.max);
    report_line("Fitness avg:", s.average);
}

std::string log_record_text(const GenerationRecord& r)
{
    std::ostringstream out;
    out << '\n' << r.generation << ';' << double(r.stats.min) << ';' << double(r.stats.max) << ';'
        << double(r.stats.average) << ';' << double(r.sigma);
    return out.str();
}
