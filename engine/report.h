#pragma once
// Lines of the closing report: each goes to the log file first and then,
// identically, to standard output, ended by a line break and a flush.

void report_line(const char* label);
void report_line(const char* label, float value);
