#pragma once
// The replay window: the replay area under its grid of cell lines, and the
// speed slider beside it.

#include <QMainWindow>
#include <memory>
#include <vector>

#include "individual.h"
#include "stats.h"

class Ui_MainWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Takes the individual over for the replay: `individual` is left empty.
    explicit MainWindow(std::unique_ptr<Individual>& individual, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the run's fitness chart in the free space below the speed
    // column, down to the bottom of the replay area; no object of the form
    // moves.
    void show_fitness(const std::vector<GenerationRecord>& history);

private slots:
    void on_moves_per_sec_sliderMoved(int position);

private:
    Ui_MainWindow* ui;
};
