/*
 * Turns a run's values into the checkpoint's text and back. Floats travel as their bits in
 * hexadecimal, and JSON is written compactly so that each object or array fits on one line. On the
 * way in, LineReader cuts the stream into bounded lines and hashes the bytes as it goes, and
 * Reader takes a line apart field by field. Each mismatch ends in Reader::damaged, so a caller
 * either gets a checked value or a CheckpointError.
 */
#include "app/checkpoint_format.h"

#include <QJsonDocument>

#include <cmath>
#include <cstring>

#include "app/checkpoint.h"
#include "engine/controller_json.h"

namespace checkpoint_format {

QString bits(float value)
{
    uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return QString::number(b, 16).rightJustified(8, '0');
}

QJsonArray stats_json(const Stats& s)
{
    return {bits(s.max), bits(s.min), bits(s.average)};
}

std::string compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
std::string compact(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

std::string checksum_line(const Fnv1a& hash)
{
    return "{\"checksum\":\"" + hash.text() + "\"}\n";
}

std::string history_line(const GenerationRecord& r, double elapsed)
{
    // The counts pass through double, which is exact up to 2^53, the same limit that Reader::whole
    // sets. The elapsed time is a plain JSON number, not bits.
    return compact(QJsonArray{double(r.generation), bits(r.stats.max), bits(r.stats.min), bits(r.stats.average),
                              bits(r.sigma), double(r.evaluations), elapsed}) +
           "\n";
}

bool looks_like_checkpoint(const std::string& bytes)
{
    // 13 is the length of the quoted start, so the comparison covers just that prefix; shorter
    // text compares unequal.
    return bytes.compare(0, 13, "{\"checksum\":\"") == 0 || bytes.find("\"completed_generations\":") != std::string::npos ||
           bytes.find("\"generator\":\"") != std::string::npos;
}

bool same_bits(float a, float b)
{
    // Compares memory, not values: a NaN matches an identical NaN, while 0.0 and -0.0 differ,
    // which == would judge the other way round.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same_bits(const Stats& a, const Stats& b)
{
    return same_bits(a.max, b.max) && same_bits(a.min, b.min) && same_bits(a.average, b.average);
}

void Reader::damaged(const std::string& what) const
{
    throw CheckpointError(_path + ": damaged checkpoint: " + what);
}

QJsonValue Reader::field(const QJsonObject& o, const char* key, const std::string& where) const
{
    // A key present with the value null passes here and is refused by the type check that follows.
    if (!o.contains(key))
        damaged(where + ": missing \"" + key + "\"");
    return o.value(key);
}

QJsonObject Reader::object(const QJsonValue& v, const std::string& where) const
{
    if (!v.isObject())
        damaged(where + " is not an object");
    return v.toObject();
}

QJsonArray Reader::array(const QJsonValue& v, const std::string& where) const
{
    if (!v.isArray())
        damaged(where + " is not an array");
    return v.toArray();
}

std::string Reader::text(const QJsonValue& v, const std::string& where) const
{
    if (!v.isString())
        damaged(where + " is not a text");
    return v.toString().toStdString();
}

uint64_t Reader::whole(const QJsonValue& v, const std::string& where) const
{
    const double d = v.toDouble(-1.0);
    // 9007199254740992 is 2^53; beyond it doubles skip whole numbers. The range is checked before
    // the cast, which is undefined for a double that does not fit. 3.5 fails because its floor is
    // 3.
    if (!v.isDouble() || d < 0 || d > 9007199254740992.0 || d != std::floor(d))
        damaged(where + " is not a whole number");
    return uint64_t(d);
}

double Reader::real(const QJsonValue& v, const std::string& where) const
{
    if (!v.isDouble())
        damaged(where + " is not a number");
    return v.toDouble();
}

float Reader::from_bits(const QJsonValue& v, const std::string& where) const
{
    bool ok = false;
    const QString s = v.toString();
    const uint32_t b = s.toUInt(&ok, 16);
    if (!v.isString() || s.size() != 8 || !ok)
        damaged(where + " is not a float's bits");
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

Stats Reader::stats(const QJsonValue& v, const std::string& where) const
{
    const QJsonArray a = array(v, where);
    if (a.size() != 3)
        damaged(where + " does not hold three values");
    // Same order as stats_json writes: max, min, average.
    return {from_bits(a[0], where), from_bits(a[1], where), from_bits(a[2], where)};
}

std::unique_ptr<Individual> Reader::individual(const std::string& line, const std::string& at) const
{
    const QJsonObject o = object(line_json(line, at), at);
    std::unique_ptr<Individual> individual;
    try {
        individual = Individual::read_network(controller_json::array(o, "network", at));
    } catch (const ControllerError& e) {
        // Rethrown as a CheckpointError, so that a bad network is reported with its place in the
        // checkpoint.
        damaged(at + ": " + e.what());
    }
    individual->restore_fitness(from_bits(field(o, "fitness", at), at + " fitness"));
    return individual;
}

QJsonValue Reader::line_json(const std::string& line, const std::string& at) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError)
        damaged(at + " is not complete JSON (" + error.errorString().toStdString() + " at byte " +
                std::to_string(error.offset) + " of its line)");
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

bool LineReader::next(std::string& line)
{
    line.clear();
    // Taken before any byte of the new line is hashed, so after reading the checksum line
    // hash_before_line() covers exactly the lines it vouches for.
    _before = _hash;
    for (;;) {
        // A line may span several buffers, so the end of the file counts only once the buffer is
        // used up. Text gathered by then is a last line without a newline; nothing gathered means
        // the end.
        if (_at == _filled && !refill()) {
            _terminated = false;
            if (line.empty())
                return false;
            ++_lines;
            return true;
        }
        const char* start = _buffer + _at;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', _filled - _at));
        const size_t n = newline ? size_t(newline - start) : _filled - _at;
        // Checked before appending, so the line never grows past the limit.
        if (line.size() + n > MAX_LINE_BYTES)
            _r.damaged(_what + " line " + std::to_string(_lines + 1) + " is longer than " +
                       std::to_string(MAX_LINE_BYTES) + " bytes");
        line.append(start, n);
        // The newline is hashed but not returned. With "ab" at the end of one buffer and "c\n" in
        // the next, the line is "abc" and the hash covers "abc\n", the same as if read in one
        // piece.
        _hash.add(start, newline ? n + 1 : n);
        _at += newline ? n + 1 : n;
        if (newline) {
            _terminated = true;
            ++_lines;
            return true;
        }
    }
}

bool LineReader::refill()
{
    _in.read(_buffer, sizeof _buffer);
    // A short last block marks the stream as failed, yet gcount() still tells how much arrived;
    // the call after that gets 0. The old buffer is overwritten, so it must be used up first.
    _filled = size_t(_in.gcount());
    _at = 0;
    return _filled > 0;
}

}  // namespace checkpoint_format
