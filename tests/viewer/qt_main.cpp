// The test program's main: the Qt application exists while the tests run,
// but not while the tests are only listed.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

class QtApplication : public ::testing::Environment {
public:
    QtApplication(int& argc, char** argv) : _argc(argc), _argv(argv) {}
    void SetUp() override { _app = std::make_unique<QApplication>(_argc, _argv); }
    void TearDown() override { _app.reset(); }

private:
    int& _argc;
    char** _argv;
    std::unique_ptr<QApplication> _app;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtApplication(argc, argv));
    return RUN_ALL_TESTS();
}
