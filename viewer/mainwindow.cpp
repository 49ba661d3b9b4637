#include "mainwindow.h"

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
