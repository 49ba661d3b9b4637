// The window that follows an evolution.

#include "viewer/watch_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/fitness_chart.h"
#include "viewer/window_scale.h"

namespace {

// Follows a run from inside the run's own loop: each call of generation() hands the record to the
// chart, rewrites the status line and then lets Qt handle pending events, so the window paints and
// reacts between generations. Closing the window only sets a flag, which the caller reads through
// closed().
constexpr int REPAINT_MS = 100;

// "of 20", "of at most 3000", or nothing when the count is unknown.
QString out_of(uint64_t count, bool at_most)
{
    if (count == 0)
        return QString();
    return QString(at_most ? " of at most %1" : " of %1").arg(count);
}

}  // namespace

WatchWindow::WatchWindow(const QString& title, PlannedGenerations generations, PlannedRestarts restarts,
                         uint64_t early_generations, QWidget* parent)
    : QWidget(parent), _generations(generations), _restarts(restarts)
{
    setObjectName("watch_window");
    setWindowTitle(title + " (evolving)");
    resize(960, 600);
    auto* layout = new QVBoxLayout(this);
    _state = new QLabel("Starting the run", this);
    _state->setObjectName("watch_state");
    // A longer line wraps rather than widen the window.
    _state->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _state->setWordWrap(true);
    layout->addWidget(_state);
    _chart = new FitnessChart({}, this);
    _chart->setObjectName("watch_chart");
    _chart->set_title(title);
    _chart->set_early_generations(early_generations);
    layout->addWidget(_chart, 1);

    auto* close_keys = new QAction("close", this);
    close_keys->setObjectName("close");
    close_keys->setShortcuts({Qt::Key_Escape, QKeySequence(Qt::CTRL | Qt::Key_Q)});
    close_keys->setShortcutContext(Qt::WindowShortcut);
    // The shortcuts work only once the action belongs to a widget, here the window itself.
    addAction(close_keys);
    connect(close_keys, &QAction::triggered, this, &QWidget::close);
    _since_repaint.start();
}

void WatchWindow::scale(double factor)
{
    // Font and size are multiplied from their present values, so calls compound: 960 by 600 at 1.5
    // becomes 1440 by 900, and a second such call gives 2160 by 1350.
    setFont(scaled_font(font(), factor));
    _chart->set_scale(factor);
    resize(size() * factor);
}

void WatchWindow::generation(const GenerationRecord& record, float best_so_far, const std::string& elapsed)
{
    _chart->add_generation(record);
    QString text;
    // A restart count of 0 (unknown) or 1 leaves the restart out of the line.
    if (_restarts.count > 1)
        text = QString("Restart %1").arg(record.restart) + out_of(_restarts.count, _restarts.at_most) +
               QString(" · generation %1").arg(record.generation);
    else
        text = QString("Generation %1").arg(record.generation);
    text += out_of(_generations.count, _generations.at_most);
    text += QString(" · %1 elapsed · best fitness so far %2 · this generation's best %3")
                .arg(QString::fromStdString(elapsed))
                .arg(double(best_so_far), 0, 'g', 6)
                .arg(double(record.stats.max), 0, 'g', 6);
    _state->setText(text);
    // The record is already in the chart, so skipping a repaint here loses no data.
    if (_since_repaint.elapsed() >= REPAINT_MS) {
        _chart->update();
        _since_repaint.restart();
    }
    // closeEvent() can run inside this call, so closed() may have changed by the time generation()
    // returns.
    QApplication::processEvents();
}

QString WatchWindow::state() const
{
    return _state->text();
}

void WatchWindow::closeEvent(QCloseEvent* event)
{
    _closed = true;
    event->accept();
}
