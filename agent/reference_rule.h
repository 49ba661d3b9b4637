#pragma once
// The greedy rule, a hand-written agent to measure evolved ones against:
// step onto food when one of the three cells holds it, else onto an empty
// cell, onto poison only when all three are poison; on ties straight is
// preferred, then left.

#include <cstdint>

#include "agent/flatland.h"

// The move for what the agent senses: 0 turns left, 1 goes straight, 2
// turns right (as Flatland::move_agent takes it).
uint64_t greedy_move(const Surrounding& s);
