// The window that follows an evolution.

#include "watch_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "fitness_chart.h"

namespace {

constexpr int REPAINT_MS = 100;

}  // namespace

WatchWindow::WatchWindow(const QString& title, PlannedGenerations generations, QWidget* parent)
    : QWidget(parent), _generations(generations)
{
    setObjectName("watch_window");
    setWindowTitle(title + " (evolving)");
    resize(960, 600);
    auto* layout = new QVBoxLayout(this);
    _state = new QLabel("Starting the run", this);
    _state->setObjectName("watch_state");
    layout->addWidget(_state);
    _chart = new FitnessChart({}, this);
    _chart->setObjectName("watch_chart");
    _chart->set_title(title);
    layout->addWidget(_chart, 1);
    _since_repaint.start();
}

void WatchWindow::generation(const GenerationRecord& record, float best_so_far)
{
    _chart->add_generation(record);
    QString text = QString("Generation %1").arg(record.generation);
    if (_generations.count != 0)
        text += QString(_generations.at_most ? " of at most %1" : " of %1").arg(_generations.count);
    text += QString(" · best fitness so far %1 · this generation's best %2")
                .arg(double(best_so_far), 0, 'g', 6)
                .arg(double(record.stats.max), 0, 'g', 6);
    _state->setText(text);
    if (_since_repaint.elapsed() >= REPAINT_MS) {
        _chart->update();
        _since_repaint.restart();
    }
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
