// Fuzz target: any bytes as a checkpoint and its history file, split at the
// first line "#history". The reader must refuse them with a CheckpointError
// at most. Each input is also read with its checksum and its history hash
// made to match, so that mutations reach the checks behind them.
//
// The settings are the program's shipped ones with a population of three;
// the seed corpus holds checkpoints the program wrote with them:
//   PROGRAM SETTINGS --headless --checkpoint FILE --set KEY=VALUE... (each of
//   OVERRIDES), then FILE, "#history" and FILE.history joined.

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/checkpoint.h"
#include "engine/settings.h"
#include "engine/settings_document.h"

namespace {

const char* const HISTORY_MARK = "#history\n";
const std::vector<Override> OVERRIDES = {
    {"population.size", "3"},
    {"population.parent_count", "3"},
    {"evolution.adult_sel_strat_settings.children_count", "3"},
    {"evolution.adult_sel_strat_settings.adult_preserve_count", "1"},
    {"evolution.stop.generations", "3"},
    {"evolution.restarts", "1"},
    {"rep_per_gen", "1"},
};

uint64_t fnv1a(const std::string& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (const char c : bytes) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hex(uint64_t value)
{
    return QString::number(value, 16).toStdString();
}

// The checkpoint with its first line's history hash made that of the first
// records of `history`, and its last line the checksum of the rest.
std::string matched(const std::string& checkpoint, const std::string& history)
{
    std::string text = checkpoint;
    const size_t first_end = text.find('\n');
    if (first_end != std::string::npos) {
        QJsonObject header =
            QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(0, first_end))).object();
        QJsonObject kept = header["history"].toObject();
        const int64_t records = int64_t(kept["records"].toDouble());
        size_t end = 0;
        for (int64_t i = 0; i < records && end != std::string::npos; ++i) {
            end = history.find('\n', end);
            if (end != std::string::npos)
                ++end;
        }
        kept["hash"] = QString::fromStdString(hex(fnv1a(history.substr(0, end))));
        header["history"] = kept;
        text = QJsonDocument(header).toJson(QJsonDocument::Compact).toStdString() + text.substr(first_end);
    }
    const size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const std::string content = last == std::string::npos ? std::string() : text.substr(0, last + 1);
    return content + "{\"checksum\":\"" + hex(fnv1a(content)) + "\"}\n";
}

void read(const std::string& checkpoint, const std::string& history)
{
    try {
        checkpoint_from_text("fuzz.ckpt", checkpoint, history);
    } catch (const CheckpointError&) {
    }
}

void load_settings()
{
    static const bool loaded = [] {
        SettingsDocument document(SETTINGS_FILE);
        document.apply(OVERRIDES);
        Settings::inst()->load(document);
        return true;
    }();
    (void)loaded;
}

// The checkpoint and the history of an input.
std::pair<std::string, std::string> split(const std::string& input)
{
    const size_t mark = input.find(HISTORY_MARK);
    return {input.substr(0, mark),
            mark == std::string::npos ? "" : input.substr(mark + std::strlen(HISTORY_MARK))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    load_settings();
    const auto [checkpoint, history] = split(std::string(reinterpret_cast<const char*>(data), size));
    read(checkpoint, history);
    read(matched(checkpoint, history), history);
    return 0;
}

#ifdef CORPUS_FOLDER
// In the test build: the seed corpus must be checkpoints this build reads,
// or the fuzzer would never get past their first line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(CheckpointCorpus, EverySeedIsACheckpointThisBuildReads)
{
    load_settings();
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS_FOLDER)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const auto [checkpoint, history] = split(bytes.str());
        try {
            checkpoint_from_text(entry.path().string(), checkpoint, history);
        } catch (const CheckpointError& e) {
            ADD_FAILURE() << e.what() << "; write the corpus anew (see the top of this file)";
        }
    }
}
#endif
