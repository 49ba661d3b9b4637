// The build's identity, from the header written at build time.
#include "app/build_info.h"

#include "build_commit.h"

namespace build_info {

const char* version()
{
    return PROJECT_VERSION;
}

const char* commit()
{
    return BUILD_COMMIT;
}

const char* type()
{
    return BUILD_TYPE;
}

std::string text()
{
    return std::string(version()) + " (commit " + commit() + ", " + type() + " build)";
}

}  // namespace build_info
