#pragma once
// Lines of the closing report: each goes to the log file first and then,
// identically, to standard output, ended by a line break and a flush.

#include <string>

#include "engine/stats.h"

void report_line(const char* label);
void report_line(const char* label, float value);

// "Final results:" and the minimum, maximum and average of `s`.
void report_final_results(const Stats& s);

// A generation record as the log file holds it: a line break, then
// generation;min;max;average;sigma with the stream's default formatting.
std::string log_record_text(const GenerationRecord& record);
