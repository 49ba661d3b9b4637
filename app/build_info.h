#pragma once
// Which build made a result: the version, the commit of the sources (with
// "-dirty" when they had changes not committed) and the build type.

#include <string>

namespace build_info {
const char* version();
const char* commit();
const char* type();
// "1.0.0 (commit c249608, Release build)"
std::string text();
}  // namespace build_info
