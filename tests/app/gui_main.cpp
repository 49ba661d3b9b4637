#include <gtest/gtest.h>

#include <QGuiApplication>

// Rendering charts for comparison needs fonts, hence a GUI application; it
// never shows anything, so it runs on the offscreen platform (also while the
// tests are only listed, without the tests' environment).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    char platform_option[] = "-platform";
    char platform[] = "offscreen";
    char* qt_argv[] = {argv[0], platform_option, platform, nullptr};
    int qt_argc = 3;
    QGuiApplication application(qt_argc, qt_argv);
    return RUN_ALL_TESTS();
}
