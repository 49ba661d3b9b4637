#pragma once
// What a checkpoint holds against the settings now loaded: the counts of
// its populations, the settings it was made with, and a state this program
// can have reached with these settings (generation records, restarts,
// statistics, networks). Every refusal throws CheckpointError.

#include <QJsonObject>

#include <cstdint>
#include <string>

#include "app/checkpoint.h"
#include "app/checkpoint_format.h"

namespace checkpoint_checks {

// A population's counts, before its lines are read. `where` names an island
// other than the first ("island 2: ").
void check_counts(const checkpoint_format::Reader& r, const std::string& where, uint64_t adults, uint64_t children,
                  uint64_t parents);

// The islands the checkpoint holds against "evolution.islands.count".
void check_islands(const checkpoint_format::Reader& r, uint64_t islands);

// The restarts the checkpoint has begun against "evolution.restarts" now,
// which settings_change leaves to this check: more may be asked for, not
// fewer than have begun.
void check_restarts_begun(const std::string& path, const QJsonObject& kept_settings, uint64_t restarts_done);

// The settings the checkpoint keeps against those now loaded; returns what
// changed in the stop rule (empty when nothing did), which the records
// must allow (check_against_settings).
std::string settings_change(const QJsonObject& kept_settings, const std::string& path);

// A checksum only says that the file is as it was written; what it holds
// must also be a state this program with these settings can have reached.
void check_against_settings(const checkpoint_format::Reader& r, uint64_t completed, EvolutionState& state,
                            const RunClock& clock, const std::string& path, const std::string& stop_rule_change);

}  // namespace checkpoint_checks
