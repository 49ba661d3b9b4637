#include "app/plot_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>
#include <memory>

#include "app/atomic_file.h"
#include "chart/fitness_plot.h"

namespace {

const QSize PLOT_SIZE(960, 540);

QtMessageHandler g_previous_handler = nullptr;

// Qt's notes about the session it finds (such as a missing runtime folder)
// concern a window that the chart never opens; only its errors get through.
void drop_notes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && g_previous_handler)
        g_previous_handler(type, context, message);
}

// Painting text needs a GUI application for its fonts. The chart needs no
// screen, so the offscreen platform serves whatever the user chose for the
// window (a missing display must not end the run here).
class FontProvider {
public:
    FontProvider()
    {
        if (QCoreApplication::instance())
            return;
        g_previous_handler = qInstallMessageHandler(drop_notes);
        _application = std::make_unique<QGuiApplication>(_argc, _argv);
    }
    ~FontProvider()
    {
        if (!_application)
            return;
        _application.reset();
        qInstallMessageHandler(g_previous_handler);
    }
    FontProvider(const FontProvider&) = delete;
    FontProvider& operator=(const FontProvider&) = delete;

private:
    int _argc = 3;
    char _name[8] = "plot";
    char _option[10] = "-platform";
    char _platform[10] = "offscreen";
    char* _argv[4] = {_name, _option, _platform, nullptr};
    std::unique_ptr<QGuiApplication> _application;
};

// The chart is made in memory and written in one go: the file's own error
// then tells what went wrong (libpng would print its own complaint).
QByteArray png(const std::vector<GenerationRecord>& history, const ChartView& view)
{
    QImage image(PLOT_SIZE, QImage::Format_RGB32);
    QPainter painter(&image);
    paint_fitness_chart(painter, image.rect(), history, view);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setText("Fitness", QString::fromStdString(fitness_table(history)));
    writer.write(image);
    return buffer.data();
}

QByteArray svg(const std::vector<GenerationRecord>& history, const ChartView& view)
{
    const QString& title = view.title;
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(PLOT_SIZE);
    generator.setResolution(96);  // so that viewers show it at its pixel size
    generator.setViewBox(QRect(QPoint(0, 0), PLOT_SIZE));
    generator.setTitle(title.isEmpty() ? "Fitness per generation" : "Fitness per generation: " + title);
    generator.setDescription(QString::fromStdString(fitness_table(history)));
    QPainter painter(&generator);
    paint_fitness_chart(painter, QRect(QPoint(0, 0), PLOT_SIZE), history, view);
    painter.end();
    return buffer.data();
}

}  // namespace

std::string write_plot(const std::string& path, const std::vector<GenerationRecord>& history,
                       const std::string& title, uint64_t early_generations)
{
    QByteArray content;
    {
        const FontProvider fonts;
        ChartView view;
        view.title = QString::fromStdString(title);
        view.early_generations = early_generations;
        content = has_ending(path, ".svg") ? svg(history, view) : png(history, view);
    }
    return write_whole_file(path, content.toStdString());
}
