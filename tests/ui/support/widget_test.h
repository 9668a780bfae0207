#pragma once

#include "memo.h"
#include "scaling.h"
#include "test_hooks.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// What every window test needs: the program's three windows created as at start-up, and the test
// hooks fresh, with one box answered in case one comes up unexpected; reset again when it goes.
class FormsFixture {
public:
    // editor: the settings of the main window's editor.
    explicit FormsFixture(const Memo::Settings& editor = {});
    ~FormsFixture();
    FormsFixture(const FormsFixture&) = delete;
    FormsFixture& operator=(const FormsFixture&) = delete;
};

class QWidget;

// A Memo in a window of its own, shown and active, with the focus and an empty clipboard;
// withLineEdit puts a line edit above it, for the focus to move to; settings are the editor's. Test
// hooks as FormsFixture has them.
class MemoWindow {
public:
    explicit MemoWindow(bool withLineEdit, const Memo::Settings& settings = {});
    ~MemoWindow();
    MemoWindow(const MemoWindow&) = delete;
    MemoWindow& operator=(const MemoWindow&) = delete;

    Memo* memo() const { return memo_; }
    // False when the window manager never made the window active.
    bool active() const { return active_; }

private:
    std::unique_ptr<QWidget> window_;
    Memo* memo_;
    bool active_;
};

// A rectangle in design pixels, as s scales it: every edge on its own.
QRect Scaled(const Scaling& s, const QRect& design);
QPoint Scaled(const Scaling& s, QPoint design);

// Waits until window is the application's active window. Not qWaitForWindowActive: a transient
// window counts as active while its owner is (QWindow::isActive), before it has the focus itself.
bool WaitActive(QWidget* window);

// Waits on the event loop until done() holds, looking again after each turn that handled something:
// no sleeping between looks, as QTest::qWaitFor and QTRY_* do (10 ms each time). False after timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Waits until memo is no longer busy with a whole-text change, on its busyChanged signal. False after
// timeoutMs.
bool WaitIdle(Memo* memo, int timeoutMs = 60000);

// Names of top-level widgets still alive, other than those Qt keeps for itself. Empty when clean.
QString LeftoverTopLevels();

// Whether the wait cursor shows now.
bool Waiting();

// Records, for each paint of a widget, whether the wait cursor showed.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget* w);
    QList<bool> waiting; // one per paint, in order

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Calls seen on every paint of a widget, before the paint.
class PaintHook : public QObject {
public:
    PaintHook(QWidget* w, std::function<void()> seen);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::function<void()> seen_;
};

// Reads or writes a whole file as bytes, for checks.
std::string ReadBytes(const QString& path);
void WriteBytes(const QString& path, std::string_view bytes);
