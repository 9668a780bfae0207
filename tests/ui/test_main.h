#pragma once

// The widget test classes share one program, widget_tests: its first argument names the class's
// program as it was before (widget_tests memo_test -v2 ...), the rest are QtTest's own arguments.
// One program links once, and its files compile in a few groups rather than each on its own.
#include <QApplication>
#include <QTest>

namespace widget_tests {

// A test program's main, given the arguments after its name (argv[0] is still the program's path).
using Main = int (*)(int argc, char** argv);

// Makes main the program named name. Returns true, for a static to hold.
bool Register(const char* name, Main main);

// What QTEST_MAIN(TestObject) does in a program of its own (Qt 6.4's qtest.h and qtest_widgets.h):
// the class's initMain, then one QApplication at 96 dots per inch, then the tests.
template <class TestObject> int RunQtTest(int argc, char** argv, const char* file) {
    QTest::Internal::callInitMain<TestObject>();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
#ifdef QT_KEYPAD_NAVIGATION
    QApplication::setNavigationMode(Qt::NavigationModeNone);
#endif
    TestObject tc;
#ifdef QT_TESTCASE_BUILDDIR
    QTest::setMainSourcePath(file, QT_TESTCASE_BUILDDIR);
#else
    QTest::setMainSourcePath(file);
#endif
    return QTest::qExec(&tc, argc, argv);
}

} // namespace widget_tests

// In place of QTEST_MAIN(TestObject): registers the class as the program name. The names it
// defines carry name, so that the files still compile together.
#define WIDGET_TEST_MAIN(name, TestObject)                                                                             \
    namespace {                                                                                                        \
    int name##_main(int argc, char** argv) {                                                                           \
        return widget_tests::RunQtTest<TestObject>(argc, argv, __FILE__);                                              \
    }                                                                                                                  \
    [[maybe_unused]] const bool name##_registered = widget_tests::Register(#name, name##_main);                        \
    }

// A program with a main of its own: registers main as the program name.
#define WIDGET_TEST_PROGRAM(name, main)                                                                                \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool name##_registered = widget_tests::Register(#name, main);                               \
    }
