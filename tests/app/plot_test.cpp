// --plot on the real programs: PNG and SVG charts that hold the logged
// generations, and the files that cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>

#include "tests/app/child.h"
#include "tests/app/program_run.h"

namespace progress_test {
namespace {

// The table the chart files carry, as the log has it, one word a row.
QStringList table_of(const std::vector<LogRecord>& records)
{
    QStringList rows{"generation;min;max;mean"};
    for (const LogRecord& r : records)
        rows << QString::fromStdString(r.generation + ";" + r.min + ";" + r.max + ";" + r.mean);
    return rows;
}

QStringList words(const QString& text)
{
    return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

// The text of the SVG's first element of the given name ("desc", "title").
QString svg_element(const std::string& path, const char* name = "desc")
{
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String(name))
            return xml.readElementText();
    return {};
}

// Pixels within a small distance of `color`.
int pixels_like(const QImage& image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                40)
                ++count;
        }
    return count;
}

class PlotTest : public ::testing::TestWithParam<Program> {
protected:
    struct Run {
        int status;
        std::string out, err, log;
    };

    Run run(const std::string& settings, const std::string& plot, const std::string& log = "run.log")
    {
        Child child(GetParam().path, {settings, "--headless", "--log", dir / log, "--plot", plot}, dir / "out.txt",
                    dir / "err.txt");
        const int status = child.wait();
        return {status, read_text(dir / "out.txt"), read_text(dir / "err.txt"), read_text(dir / log)};
    }

    cli::TempDir dir;
};

TEST_P(PlotTest, PngAndSvgChartTheLoggedGenerations)
{
    write_settings(GetParam(), dir / "six.json", 6);
    const Run png_run = run(dir / "six.json", dir / "chart.png");
    ASSERT_EQ(png_run.status, 0) << png_run.err;
    const Run svg_run = run(dir / "six.json", dir / "chart.SVG", "again.log");
    ASSERT_EQ(svg_run.status, 0) << svg_run.err;
    ASSERT_EQ(png_run.log, svg_run.log) << "the same settings must give the same run";
    const std::vector<LogRecord> records = log_records(png_run.log);
    ASSERT_EQ(records.size(), 6u);

    QImageReader reader(QString::fromStdString(dir / "chart.png"));
    ASSERT_EQ(reader.format(), "png");
    EXPECT_EQ(words(reader.text("Fitness")), table_of(records));
    const QImage png = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(png.isNull());
    EXPECT_GE(png.width(), 640);
    EXPECT_LE(png.width(), 2000);
    EXPECT_GE(png.height(), 360);
    EXPECT_LE(png.height(), png.width());
    // Each series shows as a line across the chart, far more than its legend
    // entry alone.
    for (const QColor& series : {QColor(31, 119, 180), QColor(44, 160, 44), QColor(214, 39, 40)})
        EXPECT_GT(pixels_like(png, series), 250) << series.name().toStdString();

    QSvgRenderer svg(QString::fromStdString(dir / "chart.SVG"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox().size(), png.size());
    EXPECT_EQ(svg_element(dir / "chart.SVG").split('\n', Qt::SkipEmptyParts), table_of(records));
    // The chart names the program and its settings file as given.
    EXPECT_EQ(svg_element(dir / "chart.SVG", "title").toStdString(),
              "Fitness per generation: " + GetParam().command + " \u2014 " + dir / "six.json");
    // Both formats show the same chart.
    QImage drawn(png.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    int different = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QColor a = png.pixelColor(x, y), b = drawn.pixelColor(x, y);
            if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())}) > 64)
                ++different;
        }
    EXPECT_LT(different, png.width() * png.height() / 50);
}

// A chart that cannot be written is refused before any generation runs.
TEST_P(PlotTest, FilesThatSurelyCannotBeWrittenAreRefusedBeforeTheRun)
{
    write_settings(GetParam(), dir / "six.json", 6);
    ASSERT_EQ(mkdir((dir / "folder.png").c_str(), 0755), 0);
    for (const std::string& plot : {dir / "chart.jpg", dir / "chart", dir / "missing/chart.png", dir / "folder.png"}) {
        SCOPED_TRACE(plot);
        const Run r = run(dir / "six.json", plot);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(plot), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.log, "") << "no log file is written";
    }
}

// A write that fails only when it happens does not undo the rest of the run.
TEST_P(PlotTest, AFailedWriteAfterTheRunStillGivesReportAndReplayButStatus2)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    write_settings(GetParam(), dir / "six.json", 6);
    ASSERT_EQ(symlink("/dev/full", (dir / "full.png").c_str()), 0);
    const Run r = run(dir / "six.json", dir / "full.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write plot file " + dir / "full.png"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(log_records(r.log).size(), 6u);
    const std::size_t report_end = r.out.find('\n', r.out.find("Fitness avg:", r.out.find("Global fitness avg:")));
    ASSERT_NE(report_end, std::string::npos) << r.out;
    EXPECT_LT(report_end + 1, r.out.size()) << "no replay summary after the report";
}

// A run of three restarts: the chart names the second and third where they
// begin, and the tracker's, whose first generations of every restart are
// scored apart, says its scale starts past them.
TEST_P(PlotTest, TheChartOfARunWithRestartsNamesThemAndWhereItsScaleStarts)
{
    write_settings(GetParam(), dir / "six.json", 6);
    std::vector<std::string> arguments{dir / "six.json", "--headless", "--log", dir / "run.log", "--plot",
                                       dir / "chart.svg", "--set", "evolution.restarts=3"};
    const bool tracker = GetParam().name != "agent";
    if (tracker)
        for (const char* set : {"score.early.generations=2"})
            arguments.insert(arguments.end(), {"--set", set});
    Child child(GetParam().path, arguments, dir / "out.txt", dir / "err.txt");
    ASSERT_EQ(child.wait(), 0) << read_text(dir / "err.txt");
    ASSERT_EQ(log_records(read_text(dir / "run.log")).size(), 18u);

    QFile file(QString::fromStdString(dir / "chart.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(svg.contains("restart 2"));
    EXPECT_TRUE(svg.contains("restart 3"));
    EXPECT_EQ(svg.contains("scale from generation 3 of each restart on"), tracker);
}

INSTANTIATE_TEST_SUITE_P(Programs, PlotTest, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace progress_test
