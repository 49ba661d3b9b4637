// Every input kept for a fuzz target (its seed corpus and the inputs that
// once found a fault) run through the target in an ordinary build, so that
// each finding stays a regression test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> inputs()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : {CORPUS_FOLDER, FOUND_FOLDER})
        if (std::filesystem::is_directory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(KeptFuzzInputs, RunWithoutFault)
{
    const std::vector<std::filesystem::path> files = inputs();
    ASSERT_FALSE(files.empty()) << "no kept inputs in " << CORPUS_FOLDER;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
    }
}

}  // namespace
