#pragma once
// Helpers for the replay window's tests: painting a widget into an image,
// reading the replay timer, catching standard output, and driving the speed
// slider as a user would.

#include <QImage>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <iostream>
#include <sstream>
#include <string>

namespace viewer_testing {

// One paint of `w` alone (its own background, no children) into an image
// first filled with `fill`, so that unpainted pixels show.
QImage paint(QWidget& w, QColor fill = Qt::magenta);
// The same with the widget's children (the grid lines) on top.
QImage paint_with_children(QWidget& w, QColor fill = Qt::magenta);

// The replay widget's timer: its only QTimer child.
const QTimer& replay_timer(const QWidget& visualiser);
// The timer's interval once the replay has ended: it stops stepping.
constexpr int ENDED_MS = 1000000;

// Presses the slider's handle, drags it to the pixel column x (in slider
// coordinates) and lets go.
void drag_slider(QSlider& slider, int x);
// One key press and release on the slider.
void press_key(QSlider& slider, Qt::Key key);

// Collects everything written to std::cout while it lives.
class CoutCapture {
public:
    CoutCapture() : _old(std::cout.rdbuf(_text.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(_old); }
    std::string text() const { return _text.str(); }

private:
    std::ostringstream _text;
    std::streambuf* _old;
};

}  // namespace viewer_testing
