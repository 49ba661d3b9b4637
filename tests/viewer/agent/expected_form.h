#pragma once
// The agent window's form as it must be built.

#include <QRect>
#include <QSize>
#include <string>
#include <vector>

namespace expected_form {

const QSize WINDOW(818, 596);
const QRect AREA(20, 20, 504, 504);
const QRect PANEL(540, 10, 271, 251);
constexpr int CELL = 50;
constexpr int GRID_WIDTH = 500;
constexpr int GRID_HEIGHT = 500;

// Horizontal lines from the top down; line_9 lies above line_8.
const std::vector<std::string> HORIZONTAL = {"line",   "line_2", "line_3", "line_4",  "line_5", "line_6",
                                             "line_7", "line_9", "line_8", "line_10", "line_11"};
// Vertical lines from the left.
const std::vector<std::string> VERTICAL = {"line_12", "line_13", "line_14", "line_15", "line_16", "line_17",
                                           "line_18", "line_19", "line_20", "line_21", "line_22"};
// The lines among the replay area's children, lowest first: each was raised
// to the top in this order after all were made.
const std::vector<std::string> STACKING = {
    "line_5",  "line_3",  "line_6",  "line_11", "line_8",  "line_7",  "line_4",  "line_9",
    "line_2",  "line_10", "line",    "line_12", "line_13", "line_14", "line_15", "line_16",
    "line_17", "line_18", "line_19", "line_20", "line_21", "line_22"};

}  // namespace expected_form
