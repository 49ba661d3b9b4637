/*
 * Renders widgets into images and feeds sliders synthetic input. Both paint functions share one
 * renderer and differ only in its flags; a drag first asks the slider's style where the handle
 * lies, then sends press, move and release straight to the widget. Delivery is synchronous, so a
 * caller can check the slider as soon as the call returns.
 */
#include "tests/viewer/viewer_testing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <stdexcept>

namespace viewer_testing {

namespace {

QImage render(QWidget& w, QColor fill, QWidget::RenderFlags flags)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill untouched areas would vary
    // between runs.
    image.fill(fill);
    w.render(&image, QPoint(), QRegion(), flags);
    return image;
}

QRect handle_rect(const QSlider& slider)
{
    QStyleOptionSlider option;
    // initFrom copies only general widget state; the slider's own fields are set by hand because
    // QSlider::initStyleOption is protected.
    option.initFrom(&slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider.orientation();
    if (slider.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.upsideDown = slider.invertedAppearance() != (slider.layoutDirection() == Qt::RightToLeft);
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
}

void send_mouse(QSlider& slider, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, slider.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&slider, &event);
}

}  // namespace

QImage paint(QWidget& w, QColor fill)
{
    return render(w, fill, QWidget::DrawWindowBackground);
}

QImage paint_with_children(QWidget& w, QColor fill)
{
    return render(w, fill, QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

const QTimer& replay_timer(const QWidget& visualiser)
{
    // Timers of nested widgets are not searched; none or several throws instead of returning the
    // wrong one.
    const QList<QTimer*> timers = visualiser.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    if (timers.size() != 1)
        throw std::logic_error("the replay widget should have exactly one timer");
    return *timers.front();
}

void drag_slider(QSlider& slider, int x)
{
    // The press must land on the handle: on the groove it could page or jump instead of starting a
    // drag.
    const QPoint grab = handle_rect(slider).center();
    const QPoint to(x, grab.y());
    send_mouse(slider, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // A move changes no button, so the left one appears only among those held.
    send_mouse(slider, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send_mouse(slider, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void press_key(QSlider& slider, Qt::Key key)
{
    // sendEvent takes no ownership, so the events can live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&slider, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&slider, &release);
}

}  // namespace viewer_testing
