// The window's form: every object with its name, class, parent, geometry and
// settings, against the program's table in expected_form.h.

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include EXPECTED_FORM_HEADER  // the task's own form
#include "viewer/mainwindow.h"
#include "viewer/visualiser.h"

namespace {

// Each test builds a fresh window from a new individual and reads its state without showing or
// painting it. Children are looked up by object name and type, then their parent, geometry and
// settings are compared with the constants in expected_form. That header is chosen by a macro at
// build time, so the checks hold no size or line name of one program. Nothing here changes the
// window, so the tests can run in any order.
class Form : public ::testing::Test {
protected:
    // Must stay above the window: members are built in declaration order, and the window's
    // constructor empties this pointer.
    std::unique_ptr<Individual> individual = std::make_unique<Individual>();
    MainWindow window{individual};

    template <typename T>
    T* object(const char* name)
    {
        // The search covers all descendants and matches the class as well as the name, so a child
        // of the wrong class also gives null. EXPECT does not stop the test, hence the callers'
        // own ASSERT before they use the pointer.
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(Form, WindowAndItsBars)
{
    EXPECT_EQ(window.objectName(), "MainWindow");
    EXPECT_EQ(window.windowTitle(), "MainWindow");
    EXPECT_EQ(window.size(), expected_form::WINDOW);

    QWidget* central = object<QWidget>("centralWidget");
    ASSERT_NE(central, nullptr);
    EXPECT_EQ(window.centralWidget(), central);

    QMenuBar* menu = object<QMenuBar>("menuBar");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(window.menuBar(), menu);
    EXPECT_EQ(menu->geometry(), QRect(0, 0, expected_form::WINDOW.width(), 27));
    EXPECT_TRUE(menu->actions().isEmpty());

    QToolBar* tools = object<QToolBar>("mainToolBar");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(window.toolBarArea(tools), Qt::TopToolBarArea);
    EXPECT_TRUE(tools->actions().isEmpty());

    QStatusBar* status = object<QStatusBar>("statusBar");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(window.statusBar(), status);
    EXPECT_TRUE(status->currentMessage().isEmpty());
}

TEST_F(Form, ReplayAreaIsWhiteWhileTheWindowKeepsItsBackground)
{
    Visualiser* area = object<Visualiser>("flatland");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->parentWidget(), object<QWidget>("centralWidget"));
    EXPECT_EQ(area->geometry(), expected_form::AREA);
    EXPECT_TRUE(area->autoFillBackground());
    // A palette keeps a colour for each group and Qt picks the group by the widget's state, so one
    // group left unset would change the background when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(area->palette().color(group, QPalette::Window), QColor(Qt::white)) << group;
    EXPECT_NE(window.palette().color(QPalette::Window), QColor(Qt::white));
    // isVisible() would be false here because the window is never shown; isHidden() is true only
    // for a widget hidden on its own account.
    EXPECT_FALSE(area->isHidden());
}

TEST_F(Form, SpeedColumn)
{
    QWidget* column = object<QWidget>("verticalLayoutWidget");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->parentWidget(), object<QWidget>("centralWidget"));
    EXPECT_EQ(column->geometry(), expected_form::PANEL);

    QVBoxLayout* settings = object<QVBoxLayout>("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(column->layout(), settings);
    EXPECT_EQ(settings->spacing(), 6);
    EXPECT_EQ(settings->contentsMargins(), QMargins(0, 0, 0, 0));
    // Fatal, because itemAt() returns null past the end and both items are dereferenced below.
    ASSERT_EQ(settings->count(), 2);

    QSlider* slider = object<QSlider>("moves_per_sec");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(settings->itemAt(0)->widget(), slider);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 50);
    // At half a move per second for each position, 2 stands for the one move per second a replay
    // starts with.
    EXPECT_EQ(slider->value(), 2);

    QLabel* label = object<QLabel>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(settings->itemAt(1)->widget(), label);
    EXPECT_EQ(label->text(), "Moves per sec");
}

// Line frames over the replay area mark the cells; each sits at its place in
// the table whatever its name suggests.
TEST_F(Form, GridLines)
{
    Visualiser* area = object<Visualiser>("flatland");
    ASSERT_NE(area, nullptr);
    // A failed ASSERT leaves only this lambda, so the other direction and the stacking order are
    // still checked.
    const auto check = [&](const std::vector<std::string>& names, bool horizontal) {
        for (size_t k = 0; k < names.size(); ++k) {
            SCOPED_TRACE(names[k]);
            QFrame* line = object<QFrame>(names[k].c_str());
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->parentWidget(), area);
            // The index sets the place: with cells of 50, line_9 at index 7 lies at 350 and line_8
            // at index 8 lies at 400.
            const int at = expected_form::CELL * static_cast<int>(k);
            EXPECT_EQ(line->geometry(), horizontal ? QRect(0, at, expected_form::GRID_WIDTH, 4)
                                                   : QRect(at, 0, 4, expected_form::GRID_HEIGHT));
            EXPECT_EQ(line->frameShape(), horizontal ? QFrame::HLine : QFrame::VLine);
            EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
        }
    };
    check(expected_form::HORIZONTAL, true);
    check(expected_form::VERTICAL, false);

    std::vector<std::string> stacking;
    // Qt keeps child widgets in stacking order, and raising one moves it to the end of this list.
    // Collecting every frame also exposes a surplus or missing line.
    for (QObject* child : area->children())
        if (qobject_cast<QFrame*>(child))
            stacking.push_back(child->objectName().toStdString());
    EXPECT_EQ(stacking, expected_form::STACKING);
}

}  // namespace
