#include "mainwindow.h"

#include "fitness_chart.h"
#include "ui_mainwindow.h"

MainWindow::MainWindow(std::unique_ptr<Individual>& individual, QWidget* parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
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
}

void MainWindow::show_fitness(const std::vector<GenerationRecord>& history)
{
    constexpr int GAP = 10;
    delete centralWidget()->findChild<FitnessChart*>("fitness_chart", Qt::FindDirectChildrenOnly);
    const QRect column = ui->verticalLayoutWidget->geometry();
    const QRect area = ui->flatland->geometry();
    auto* chart = new FitnessChart(history, centralWidget());
    chart->setObjectName("fitness_chart");
    chart->setGeometry(column.left(), column.bottom() + 1 + GAP, column.width(), area.bottom() - column.bottom() - GAP);
    chart->show();
}

MainWindow::~MainWindow()
{
    delete ui;
}

// Only a drag of the handle changes the speed: keys, wheel and clicks on the
// groove emit no sliderMoved.
void MainWindow::on_moves_per_sec_sliderMoved(int position)
{
    ui->flatland->setMoves_per_sec(static_cast<float>(position * 0.5));
}
