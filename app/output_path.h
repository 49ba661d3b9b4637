#pragma once
// Checks of a file the program will write after a long run, made before it.

#include <string>

// Why `path` cannot be written (a missing or read-only folder, a folder in
// the file's place, a read-only file); empty when nothing is known to stand
// in the way.
std::string output_path_problem(const std::string& path);
