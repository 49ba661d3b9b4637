// --scale at the factors a user may give: every part of the replay window
// inside it and clear of the replay area, the text multiplied with the
// drawing, and a window whose size holds while the replay's status line
// grows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <memory>
#include <string>
#include <vector>

#include EXPECTED_FORM_HEADER  // the task's own form
#include "engine/settings.h"
#include "engine/task_contract.h"
#include "tests/viewer/viewer_testing.h"
#include "viewer/fitness_chart.h"
#include "viewer/mainwindow.h"
#include "viewer/visualiser.h"

using namespace viewer_testing;

namespace {

// Three restarts of 60 generations.
std::vector<GenerationRecord> three_restarts()
{
    std::vector<GenerationRecord> history;
    for (uint64_t g = 1; g <= 180; ++g) {
        const float f = g % 60 < 5 ? -4500.0f : float(g % 60) * 10.0f;
        history.push_back({g, {f, f - 40.0f, f - 15.0f}, 1.0f, 0, (g - 1) / 60 + 1});
    }
    return history;
}

QRect in_window(const QWidget& window, const QWidget& part)
{
    return QRect(part.mapTo(&window, QPoint(0, 0)), part.size());
}

std::string name_of(const QWidget& w)
{
    return w.objectName().isEmpty() ? w.metaObject()->className() : w.objectName().toStdString();
}

// The width the label's text takes, rich text included.
int text_width(const QLabel& label)
{
    if (!label.text().contains('<'))
        return label.fontMetrics().horizontalAdvance(label.text());
    return label.sizeHint().width() - label.contentsMargins().left() - label.contentsMargins().right();
}

class WindowScale : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        // The tracker's longest status line: the objects pulled down too.
        was_pull = Settings::inst()->_pull;
        Settings::inst()->_pull = true;
        area = window.findChild<Visualiser*>("flatland");
        ASSERT_NE(area, nullptr);
        area->set_paused(true);
    }
    void TearDown() override { Settings::inst()->_pull = was_pull; }

    // Every part of the window inside it; the bars, the speed column and the
    // chart clear of the replay area; every line of text within its label.
    void expect_laid_out_well()
    {
        const QRect bounds = window.rect();
        for (const QWidget* part : window.findChildren<QWidget*>()) {
            if (!part->isVisible())
                continue;
            EXPECT_TRUE(bounds.contains(in_window(window, *part))) << name_of(*part) << " lies outside the window";
        }
        const QRect replay = in_window(window, *area);
        for (const QWidget* part : std::vector<const QWidget*>{
                 window.menuBar(), window.statusBar(), window.findChild<const QWidget*>("mainToolBar"),
                 window.findChild<const QWidget*>("verticalLayoutWidget"),
                 window.findChild<const QWidget*>("fitness_chart")}) {
            ASSERT_NE(part, nullptr);
            EXPECT_FALSE(in_window(window, *part).intersects(replay)) << name_of(*part) << " covers the replay";
        }
        for (const char* name : {"replay_status", "label", "speed_readout", "legend"}) {
            const QLabel* label = window.findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_LE(text_width(*label), label->contentsRect().width()) << name << ": " << label->text().toStdString();
        }
        // The keys, wrapped, in the speed column's foot, below the caption.
        const QLabel* keys = window.findChild<QLabel*>("replay_keys");
        EXPECT_LE(keys->heightForWidth(keys->width()), keys->height()) << keys->text().toStdString();
        const QRect column = window.findChild<QWidget*>("verticalLayoutWidget")->geometry();
        EXPECT_TRUE(column.contains(keys->geometry()));
        const QLabel* caption_label = window.findChild<QLabel*>("label");
        const int caption_bottom = caption_label->mapTo(window.centralWidget(), caption_label->rect().center()).y() +
                                   caption_label->fontMetrics().height() / 2;
        EXPECT_LT(caption_bottom, keys->y() + keys->height() - keys->heightForWidth(keys->width()));
        // The grid's lines thick enough to show, dark and light.
        for (const QFrame* line : area->findChildren<QFrame*>())
            EXPECT_GE(std::min(line->width(), line->height()), 2) << name_of(*line);
        // The caption at the left of its row, the speed at the right.
        const QLabel* caption = window.findChild<QLabel*>("label");
        const QLabel* speed = window.findChild<QLabel*>("speed_readout");
        EXPECT_LT(text_width(*caption) + text_width(*speed), speed->contentsRect().width());
    }

    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    MainWindow window{individual};
    Visualiser* area = nullptr;
    bool was_pull = false;
};

TEST_P(WindowScale, EveryPartStaysInsideAndTheSizeHoldsThroughTheReplay)
{
    const double factor = GetParam();
    const QFont text = window.font();
    window.name_run("tarvok — ../tarvok/settings-pull.json");
    if (factor != 1.0)
        window.scale_form(factor);
    window.show_fitness(three_restarts(), 5);
    window.show_marks(true);  // the longer legend
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize size = window.size();
    EXPECT_EQ(size.width(), qRound(expected_form::WINDOW.width() * factor));
    RecordProperty("window", std::to_string(size.width()) + " x " + std::to_string(size.height()));

    // Text multiplied with the drawing, the chart's too.
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), text.pointSizeF() * factor);
    EXPECT_DOUBLE_EQ(window.findChild<FitnessChart*>("fitness_chart")->view().scale, factor);
    EXPECT_DOUBLE_EQ(area->scale(), factor);
    expect_laid_out_well();

    // The replay to its end: the status line grows with its counts.
    {
        CoutCapture out;
        area->set_paused(false);
        for (uint64_t k = 0; k <= task::REPLAY_STEPS; ++k)
            paint(*area);
        QApplication::processEvents();
        ASSERT_TRUE(area->finished());
    }
    EXPECT_EQ(window.size(), size);
    expect_laid_out_well();

    // Far longer than any replay says, and still the window holds.
    QLabel* status = window.findChild<QLabel*>("replay_status");
    status->setText(status->text().repeated(3));
    QApplication::processEvents();
    EXPECT_EQ(window.size(), size);
}

INSTANTIATE_TEST_SUITE_P(Factors, WindowScale, ::testing::Values(0.25, 0.5, 0.8, 1.0, 2.0),
                         [](const auto& info) { return "times_" + std::to_string(int(info.param * 100)); });

}  // namespace
