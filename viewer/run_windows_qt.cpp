// The program's windows on Qt: the window that follows the evolution and
// the replay window after it, on one Qt application.

#include "viewer/run_windows_qt.h"

#include <QApplication>

#include "viewer/mainwindow.h"
#include "viewer/watch_window.h"

namespace {

// The window that follows the evolution, with the application it needs; the
// program keeps it until the replay is over, so that both windows share the
// application.
class QtWatch : public RunWatch {
public:
    QtWatch(int& argc, char** argv, const WindowView& view, PlannedGenerations generations)
    {
        if (!QCoreApplication::instance())
            _application = std::make_unique<QApplication>(argc, argv);
        _window = std::make_unique<WatchWindow>(QString::fromStdString(view.title), generations, view.restarts,
                                                view.early_generations);
        if (view.scale != 1.0)
            _window->scale(view.scale);
        _window->show();
        QApplication::processEvents();
    }
    void generation(const GenerationRecord& record, float best_so_far, const std::string& elapsed) override
    {
        _window->generation(record, best_so_far, elapsed);
    }
    bool closed() const override { return _window->closed(); }

private:
    std::unique_ptr<QApplication> _application;  // made first, ended last
    std::unique_ptr<WatchWindow> _window;
};

int replay(int& argc, char** argv, std::unique_ptr<Individual> best, const WindowView& view,
           const std::vector<GenerationRecord>& history)
{
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance())
        own = std::make_unique<QApplication>(argc, argv);
    // The window that followed the evolution gives way to the replay.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<WatchWindow*>(window))
            window->hide();
    MainWindow window(best);
    window.name_run(QString::fromStdString(view.title));
    if (view.scale != 1.0)
        window.scale_form(view.scale);
    if (!history.empty())  // a replayed controller comes without a run
        window.show_fitness(history, view.early_generations);
    if (view.marks)
        window.show_marks(true);
    if (view.speed)
        window.set_speed_position(static_cast<int>(*view.speed * 2.0f));
    window.count_pulls(view.count_pulls);
    window.show();
    return QApplication::exec();
}

std::unique_ptr<RunWatch> watch(int& argc, char** argv, const WindowView& view, PlannedGenerations generations)
{
    return std::make_unique<QtWatch>(argc, argv, view, generations);
}

}  // namespace

RunWindows qt_windows()
{
    return {replay, watch};
}
