#pragma once
// The checkpoint's format: its lines and their hash, floats by their bits,
// the checked reading of a line's fields, the history file's lines. The
// writer and reader (checkpoint.cpp) and the checks against the settings
// (checkpoint_checks.cpp) share it.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "app/atomic_file.h"
#include "engine/stats.h"
#include "engine/task_contract.h"

namespace checkpoint_format {

constexpr int CHECKPOINT_FORMAT = 2;
// Lines are short (one network, or the header with the settings); a longer
// one was not written by this program, and is not read whole.
constexpr size_t MAX_LINE_BYTES = size_t(64) << 20;
// A file that is not line by line a checkpoint is read whole only this far
// to tell what it is.
constexpr uint64_t MAX_FOREIGN_BYTES = uint64_t(64) << 20;
// Parents per line.
constexpr size_t PARENTS_PER_LINE = 1024;

// Floats by their bits: exact, and infinity (a child never evaluated) too.
QString bits(float value);
QJsonArray stats_json(const Stats& s);
std::string compact(const QJsonObject& o);
std::string compact(const QJsonArray& a);
bool same_bits(float a, float b);
bool same_bits(const Stats& a, const Stats& b);

// FNV-1a: a damaged file does not pass for a checkpoint, nor a history
// file for the one its checkpoint was written with.
struct Fnv1a {
    uint64_t value = 1469598103934665603ull;
    void add(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            value ^= uint8_t(data[i]);
            value *= 1099511628211ull;
        }
    }
    void add(const std::string& text) { add(text.data(), text.size()); }
    std::string text() const { return QString::number(value, 16).toStdString(); }
};

// The last line of a checkpoint: the hash of every line before it.
std::string checksum_line(const Fnv1a& hash);
// One generation record as a line of the history file.
std::string history_line(const GenerationRecord& r, double elapsed);
// Whether text that is not JSON was meant to be a checkpoint: one cut short
// or damaged on its way still shows the start or the keys this program
// writes.
bool looks_like_checkpoint(const std::string& bytes);

// Checked reading of the fields; `where` names the place for the message,
// which calls the checkpoint damaged.
class Reader {
public:
    explicit Reader(std::string path) : _path(std::move(path)) {}

    [[noreturn]] void damaged(const std::string& what) const;
    QJsonValue field(const QJsonObject& o, const char* key, const std::string& where) const;
    QJsonObject object(const QJsonValue& v, const std::string& where) const;
    QJsonArray array(const QJsonValue& v, const std::string& where) const;
    std::string text(const QJsonValue& v, const std::string& where) const;
    uint64_t whole(const QJsonValue& v, const std::string& where) const;
    double real(const QJsonValue& v, const std::string& where) const;
    float from_bits(const QJsonValue& v, const std::string& where) const;
    Stats stats(const QJsonValue& v, const std::string& where) const;
    // One line of the checkpoint that holds an adult or a child.
    std::unique_ptr<Individual> individual(const std::string& line, const std::string& at) const;
    // A line that must be one JSON object or array.
    QJsonValue line_json(const std::string& line, const std::string& at) const;

private:
    std::string _path;
};

// Reads a file line by line, each at most MAX_LINE_BYTES, hashing every byte.
class LineReader {
public:
    LineReader(std::istream& in, const Reader& r, std::string what) : _in(in), _r(r), _what(std::move(what)) {}

    // The next line without its newline; false at the end of the file. A
    // last line without a newline is read too (`terminated` says so).
    bool next(std::string& line);
    // Every byte read so far, and the bytes before the last line read.
    const Fnv1a& hash() const { return _hash; }
    const Fnv1a& hash_before_line() const { return _before; }
    bool terminated() const { return _terminated; }
    uint64_t lines() const { return _lines; }

private:
    bool refill();

    std::istream& _in;
    const Reader& _r;
    std::string _what;
    char _buffer[1 << 16];
    size_t _at = 0, _filled = 0;
    Fnv1a _hash, _before;
    bool _terminated = true;
    uint64_t _lines = 0;
};

// Hashes what goes to the file.
class HashingSink {
public:
    explicit HashingSink(FileSink& sink) : _sink(sink) {}
    void write(const std::string& piece)
    {
        _hash.add(piece);
        _sink.write(piece);
    }
    const Fnv1a& hash() const { return _hash; }

private:
    FileSink& _sink;
    Fnv1a _hash;
};

}  // namespace checkpoint_format
