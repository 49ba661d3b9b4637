// The replay window: form, status line, speed readout, keys and chart.

#include "viewer/mainwindow.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <algorithm>

#include "ui_mainwindow.h"
#include "viewer/fitness_chart.h"
#include "viewer/window_scale.h"

namespace {

// The slider position that matches the replay widget's starting speed of
// one move per second.
constexpr int START_POSITION = 2;

// The speed of a slider position in words. Position 0 asks for no speed,
// which the replay widget turns into one move every 10 seconds.
QString speed_text(int position)
{
    if (position <= 0)
        return "1 move/10 s";
    const double moves = position * 0.5;
    return QString("%1 move%2/s").arg(moves).arg(moves == 1.0 ? "" : "s");
}

// The keys of the replay in a line that wraps between them only: unbreakable
// spaces inside each, and a word joiner after the slash of "+/−".
QString keys_text(bool paused)
{
    QStringList entries{paused ? "Space resume" : "Space pause", "→ step", "R restart", "+/− speed", "Esc close"};
    for (QString& entry : entries)
        entry.replace(' ', QChar(0xA0)).replace("/", QString::fromUtf8("/\u2060"));
    return entries.join(" · ");
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<Individual>& individual, QWidget* parent)
    : QMainWindow(parent), ui(new Ui_MainWindow), _speed_position(START_POSITION)
{
    ui->setupUi(this);
    // Only the replay area is white; the rest of the window keeps the style's
    // background.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    ui->flatland->initiate(individual);
    ui->flatland->setAutoFillBackground(true);
    ui->flatland->setPalette(white);
    ui->flatland->show();

    // The speed in effect, on the caption's row at its right end: the
    // caption keeps its place in the form's layout, and the readout follows
    // it there (see eventFilter).
    _speed = new QLabel(ui->verticalLayoutWidget);
    _speed->setObjectName("speed_readout");
    _speed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _speed->setGeometry(ui->label->geometry());
    ui->label->installEventFilter(this);
    ui->moves_per_sec->setToolTip("Drag the handle to set the replay speed");
    show_speed();

    _status = new QLabel(statusBar());
    _status->setObjectName("replay_status");
    // The results lengthen as the replay goes: the line must never widen
    // the window.
    _status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(_status, 1);
    // The keys in the free foot of the speed column, wrapped to its width:
    // the status line keeps the whole width for the results.
    _keys = new QLabel(centralWidget());
    _keys->setObjectName("replay_keys");
    _keys->setWordWrap(true);
    _keys->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    place_keys();
    connect(ui->flatland, &Visualiser::replay_changed, this, &MainWindow::show_replay_state);
    show_replay_state();
    add_keys();

    // What the colours mean, on the empty menu bar's left (it has no menus).
    _legend = new QLabel(menuBar());
    _legend->setObjectName("legend");
    _legend->setContentsMargins(6, 0, 6, 0);
    menuBar()->setCornerWidget(_legend, Qt::TopLeftCorner);
    show_legend();
}

// Below the caption's row, which lies in the middle of the column.
void MainWindow::place_keys()
{
    const QRect column = ui->verticalLayoutWidget->geometry();
    _keys->setGeometry(column.left(), column.top() + column.height() * 3 / 4, column.width(), column.height() / 4);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::add_keys()
{
    const auto add = [this](const char* name, QList<QKeySequence> keys, auto handler) {
        auto* action = new QAction(name, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    Visualiser* replay = ui->flatland;
    add("pause", {Qt::Key_Space}, [replay] { replay->set_paused(!replay->paused()); });
    add("step", {Qt::Key_Right}, [replay] { replay->step_once(); });
    add("restart", {Qt::Key_R}, [replay] { replay->restart(); });
    add("close", {Qt::Key_Escape, QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { close(); });
    add("faster", {Qt::Key_Plus, Qt::Key_Equal, Qt::Key_BracketRight},
        [this] { set_speed_position(_speed_position + 1); });
    add("slower", {Qt::Key_Minus, Qt::Key_BracketLeft}, [this] { set_speed_position(_speed_position - 1); });
}

void MainWindow::set_speed_position(int position)
{
    position = std::clamp(position, ui->moves_per_sec->minimum(), ui->moves_per_sec->maximum());
    ui->moves_per_sec->setValue(position);
    on_moves_per_sec_sliderMoved(position);
}

int MainWindow::bars_height()
{
    layout()->invalidate();
    layout()->activate();
    return height() - centralWidget()->height();
}

void MainWindow::scale_form(double factor)
{
    // The form below the bars is multiplied; the bars take the height their
    // text, multiplied too, asks for, so that they cover nothing of it.
    const QSize form(width(), height() - bars_height());
    setFont(scaled_font(font(), factor));
    // The empty tool bar's height comes from the style, not the text.
    ui->mainToolBar->setFixedHeight(std::max(1, qRound(ui->mainToolBar->sizeHint().height() * factor)));
    statusBar()->setSizeGripEnabled(false);
    ui->settings->setSpacing(qRound(ui->settings->spacing() * factor));
    for (QWidget* part : {static_cast<QWidget*>(ui->flatland), ui->verticalLayoutWidget})
        part->setGeometry(scaled(part->geometry(), factor));
    for (QFrame* line : ui->flatland->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A sunken line shows in two pixels, dark and light: no thinner.
        QRect r = scaled(line->geometry(), factor);
        if (line->frameShape() == QFrame::HLine)
            r.setHeight(std::max(2, r.height()));
        else
            r.setWidth(std::max(2, r.width()));
        line->setGeometry(r);
    }
    ui->flatland->set_scale(factor);
    _scale = factor;
    place_keys();
    place_chart();
    const QSize scaled_form = scaled(QRect(QPoint(0, 0), form), factor).size();
    setFixedSize(scaled_form.width(), scaled_form.height() + bars_height());
}

void MainWindow::show_marks(bool marks)
{
    ui->flatland->set_marks(marks);
    ui->flatland->update();
    show_legend();
}

void MainWindow::count_pulls(bool count)
{
    ui->flatland->set_count_pulls(count);
}

void MainWindow::show_legend()
{
    _legend->setText(Visualiser::legend(ui->flatland->marks()));
}

void MainWindow::name_run(const QString& title)
{
    _run_title = title;
    setWindowTitle(title);
    if (auto* chart = centralWidget()->findChild<FitnessChart*>("fitness_chart", Qt::FindDirectChildrenOnly))
        chart->set_title(title);
}

void MainWindow::show_fitness(const std::vector<GenerationRecord>& history, uint64_t early_generations)
{
    delete centralWidget()->findChild<FitnessChart*>("fitness_chart", Qt::FindDirectChildrenOnly);
    auto* chart = new FitnessChart(history, centralWidget());
    chart->setObjectName("fitness_chart");
    chart->set_title(_run_title);
    chart->set_early_generations(early_generations);
    chart->set_scale(_scale);
    place_chart();
    chart->show();
}

void MainWindow::place_chart()
{
    constexpr int GAP = 10;
    auto* chart = centralWidget()->findChild<FitnessChart*>("fitness_chart", Qt::FindDirectChildrenOnly);
    if (!chart)
        return;
    const QRect column = ui->verticalLayoutWidget->geometry();
    const QRect area = ui->flatland->geometry();
    chart->setGeometry(column.left(), column.bottom() + 1 + GAP, column.width(), area.bottom() - column.bottom() - GAP);
}

// The speed readout lies over the caption, so it moves and resizes with it.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->label && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        _speed->setGeometry(ui->label->geometry());
    return QMainWindow::eventFilter(watched, event);
}

// The speed in effect, whatever the handle shows: keys, the wheel and clicks
// on the groove move the handle without changing the speed.
void MainWindow::show_speed()
{
    _speed->setText(speed_text(_speed_position));
}

void MainWindow::show_replay_state()
{
    const Visualiser& replay = *ui->flatland;
    QString state;
    if (replay.finished())
        state = replay.paused() ? "Replay finished (paused)" : "Replay finished";
    else
        state = QString(replay.paused() ? "Paused at step %1 of %2" : "Step %1 of %2")
                    .arg(replay.replay_step())
                    .arg(task::REPLAY_STEPS);
    _status->setText(state + " — " + replay.tally());
    _keys->setText(keys_text(replay.paused()));
}

// Only a drag of the handle changes the speed: keys, wheel and clicks on the
// groove emit no sliderMoved.
void MainWindow::on_moves_per_sec_sliderMoved(int position)
{
    ui->flatland->setMoves_per_sec(static_cast<float>(position * 0.5));
    _speed_position = position;
    show_speed();
}
