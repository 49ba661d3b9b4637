#pragma once
// The run's own account of itself (--record FILE): which build ran which
// settings, when, for how long and on how many threads, how the run ended,
// the restarts it ran and the controller it kept, and the assessment's
// figures when one was asked for. One JSON object, written whole when the
// program ends, however the run ended.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/evolution.h"

class QJsonObject;

struct Options;

// Named figures of an assessment, in the order they are reported.
using Figures = std::vector<std::pair<std::string, double>>;

class RunRecord {
public:
    // Notes the start; the command line as given.
    RunRecord(int argc, char** argv);

    // The settings the run uses, once loaded with every override.
    void settings_loaded(const Options& options);
    // Threads of fitness testing.
    void set_jobs(uint64_t jobs) { _jobs = jobs; }
    void resumed_from(const std::string& checkpoint, uint64_t generation);
    // What the evolution made and kept, once it is over.
    void evolution_over(const Evolution& evolution);
    // How the run ended when it did not simply finish: "signal" (with its
    // name) or "window"; a replay of a saved controller says "replay".
    void ended_by(const std::string& how, const std::string& signal = "");
    void assessed(uint64_t worlds, Figures figures);

    // The record's text for the exit status the program ends with.
    std::string text(int exit_status) const;
    // Writes it whole; returns the system's reason for a failure, or "".
    std::string write(const std::string& path, int exit_status) const;

private:
    // The part of text() about the evolution.
    void add_evolution(QJsonObject& r) const;
    std::vector<std::string> _command_line;
    std::chrono::steady_clock::time_point _start;
    std::string _started;  // UTC, ISO 8601
    std::string _settings_file;
    std::vector<std::pair<std::string, std::string>> _overrides;
    std::string _settings;  // as --check prints them
    uint64_t _seed = 0;
    uint64_t _jobs = 1;
    std::optional<std::pair<std::string, uint64_t>> _resumed;
    std::string _ended_by = "finished";
    std::string _signal;
    bool _evolved = false;
    uint64_t _generations = 0;
    uint64_t _evaluations = 0;
    uint64_t _islands = 1;
    RunOutcome _outcome;
    std::optional<GenerationRecord> _last;
    float _best_so_far = 0.0f;
    std::optional<std::pair<uint64_t, Figures>> _assessment;
};
