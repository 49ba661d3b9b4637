#pragma once
// A timer unit: one bit of memory with fixed dynamics. A step in which at
// least `threshold` of the five sensors are on sets it; it then runs for
// `length` steps after the last such step. While it runs, its motor weights
// are added to the network's two outputs. Evolution sets the threshold, the
// length and the motor weights; a threshold above 5 never sets it.
//
// It is off in the steps that set it, so that the network alone answers
// what it sees (a big object above the whole pad) and the timer only what
// it saw (a big object there a moment ago).

#include <QJsonObject>
#include <cstdint>
#include <string>

#include "tarvok/land.h"
#include "tarvok/network_settings.h"

struct Timer {
    float threshold = 6.0f;  // drawn from "network.timer.threshold_min" to "_max"
    float length = 0.0f;     // drawn from 0 to "network.timer.length_max"; whole steps count
    float motor[2] = {0.0f, 0.0f};  // added to outputs 0 and 1 while the timer runs
    uint64_t remaining = 0;         // steps left to run: the state

    // Whether the timer runs in a step that reads these sensors.
    bool step(const Sensors& above)
    {
        float on = 0.0f;
        for (float s : above)
            on += s;
        if (on >= threshold) {
            remaining = static_cast<uint64_t>(length);
            return false;
        }
        if (remaining == 0)
            return false;
        --remaining;
        return true;
    }
    // A step of the timer on these sensors: while it runs, its motor
    // weights are added to the network's outputs.
    void drive(const Sensors& above, float& o0, float& o1)
    {
        if (step(above)) {
            o0 = o0 + motor[0];
            o1 = o1 + motor[1];
        }
    }

    // Fresh values from the shared generator: threshold, length, then the
    // motor weights from the output neurons' weight range.
    static Timer drawn(const NetworkSettings& network);
    // Replaces one of the four values by a fresh draw.
    void mutate(const NetworkSettings& network);
    // The first value outside the settings' ranges, as "threshold 7 is
    // outside [1, 6]"; empty when every one lies within.
    std::string out_of_range(const NetworkSettings& network) const;
    void print() const;
    QJsonObject write() const;
    // Throws ControllerError naming `where` when a field is missing or out of range.
    static Timer read(const QJsonObject& o, const std::string& where);
};
