#pragma once
// The tracker window's form as it must be built.

#include <QRect>
#include <QSize>
#include <string>
#include <vector>

namespace expected_form {

const QSize WINDOW(1530, 697);
const QRect AREA(20, 20, 1210, 604);
const QRect PANEL(1240, 20, 271, 251);
constexpr int CELL = 40;
constexpr int GRID_WIDTH = 1200;
constexpr int GRID_HEIGHT = 600;

// Horizontal lines from the top down.
const std::vector<std::string> HORIZONTAL = {
    "line",    "line_2",  "line_3",  "line_4",  "line_5",  "line_6",  "line_7",  "line_8",
    "line_9",  "line_10", "line_11", "line_13", "line_14", "line_15", "line_16", "line_17"};
// Vertical lines from the left; line_29 lies left of line_28.
const std::vector<std::string> VERTICAL = {
    "line_12", "line_18", "line_19", "line_20", "line_21", "line_22", "line_23", "line_24",
    "line_25", "line_26", "line_27", "line_29", "line_28", "line_30", "line_31", "line_32",
    "line_33", "line_34", "line_35", "line_36", "line_37", "line_38", "line_39", "line_40",
    "line_41", "line_42", "line_43", "line_44", "line_45", "line_46", "line_47"};
// The lines among the replay area's children, lowest first: the order they
// were made in.
const std::vector<std::string> STACKING = {
    "line",    "line_12", "line_2",  "line_3",  "line_4",  "line_5",  "line_6",  "line_7",
    "line_8",  "line_9",  "line_10", "line_11", "line_13", "line_14", "line_15", "line_16",
    "line_17", "line_18", "line_19", "line_20", "line_21", "line_22", "line_23", "line_24",
    "line_25", "line_26", "line_27", "line_28", "line_29", "line_30", "line_31", "line_32",
    "line_33", "line_34", "line_35", "line_36", "line_37", "line_38", "line_39", "line_40",
    "line_41", "line_42", "line_43", "line_44", "line_45", "line_46", "line_47"};

}  // namespace expected_form
