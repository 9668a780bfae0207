/*
 * Builds and tears down the windows that tests drive, and gives tests event-loop waits, paint
 * observers and raw file access. Both fixtures take the same course: clear the shared test hooks,
 * create the windows, then wire the editor's signals to the hooks; on the way out the windows go
 * first and the hooks last. The waits run the event loop on the calling thread, so timers, paints
 * and queued work go on inside them.
 */
#include "widget_test.h"

#include "fVarnel.h"
#include "forms.h"

#include "memo.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <QWidget>
#include <utility>

namespace {

// No answer left from another test, and one box answered, so that a box no step expects is
// recorded and fails a check instead of waiting for a user.
void StartHooks() {
    test_hooks::Reset();
    test_hooks::AnswerNextBox();
}

// The editor's reads and replacements of its whole text go into the records of text work.
void RecordTextWorkOf(const Memo* memo) {
    QObject::connect(memo, &Memo::textRead, memo, [] { test_hooks::NoteTextWork(test_hooks::TextWork::Read); });
    QObject::connect(memo, &Memo::textReplaced, memo, [] { test_hooks::NoteTextWork(test_hooks::TextWork::Replaced); });
}

} // namespace

FormsFixture::FormsFixture(const Memo::Settings& editor) {
    StartHooks();
    CreateForms(editor);
    // Only after CreateForms, which sets frmArdivo; text work done while the forms are being
    // created is not recorded.
    RecordTextWorkOf(frmArdivo->txtTexto);
}

FormsFixture::~FormsFixture() {
    DestroyForms();
    test_hooks::Reset();
}

MemoWindow::MemoWindow(bool withLineEdit, const Memo::Settings& settings) : window_(std::make_unique<QWidget>()) {
    StartHooks();
    auto* layout = new QVBoxLayout(window_.get());
    if (withLineEdit)
        layout->addWidget(new QLineEdit(window_.get()));
    // The window owns the editor as its child: memo_ is a plain pointer that dangles once window_
    // is reset.
    memo_ = new Memo(window_.get(), settings);
    RecordTextWorkOf(memo_);
    layout->addWidget(memo_);
    window_->resize(400, 300);
    window_->show();
    window_->activateWindow();
    active_ = QTest::qWaitForWindowActive(window_.get());
    memo_->setFocus();
    QApplication::clipboard()->clear();
}

MemoWindow::~MemoWindow() {
    // Reset by hand because members are destroyed only after this body: the window would otherwise
    // outlive the hooks' reset and could leave records for the next test.
    window_.reset();
    test_hooks::Reset();
}

QRect Scaled(const Scaling& s, const QRect& design) {
    return QRect(s(design.x()), s(design.y()), s(design.width()), s(design.height()));
}

QPoint Scaled(const Scaling& s, QPoint design) {
    return QPoint(s(design.x()), s(design.y()));
}

bool WaitActive(QWidget* window) {
    return WaitUntil([window] { return QApplication::activeWindow() == window; }, 5000);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Wakes the wait below at the deadline, should nothing else happen before it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    // The condition is looked at before the deadline, so one that comes true in the last turn
    // still counts, and a timeout of 0 still gets one look.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents leaves deleteLater() deletions pending when called outside a running event
        // loop; without this, a condition that waits for an object to go might not come true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool WaitIdle(Memo* memo, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (memo->Busy()) {
        // A new spy each round, under one deadline for all: if a signal comes after 20000 of 60000
        // ms and the memo is still busy, the next wait gets about 40000.
        QSignalSpy changed(memo, &Memo::busyChanged);
        if (deadline.hasExpired() || !changed.wait(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return true;
}

bool Waiting() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

PaintWatcher::PaintWatcher(QWidget* w) : QObject(w) {
    // The watcher is also the widget's child, so it must be made with new or be destroyed before
    // the widget.
    w->installEventFilter(this);
}

bool PaintWatcher::eventFilter(QObject*, QEvent* e) {
    if (e->type() == QEvent::Paint)
        waiting << Waiting();
    // False lets the paint go on to the widget, which has not yet handled it.
    return false;
}

PaintHook::PaintHook(QWidget* w, std::function<void()> seen) : QObject(w), seen_(std::move(seen)) {
    w->installEventFilter(this);
}

bool PaintHook::eventFilter(QObject*, QEvent* e) {
    if (e->type() == QEvent::Paint)
        seen_();
    return false;
}

QString LeftoverTopLevels() {
    QStringList names;
    // Hidden windows are listed here too, so one that was closed but not deleted counts as left
    // over.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Qt keeps a few hidden helpers of its own (menus, tool tips) that are not ours.
        if (w->inherits("QMenu") || w->inherits("QTipLabel") || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        names << QStringLiteral("%1(%2)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    }
    return names.join(QLatin1String(", "));
}

std::string ReadBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty string as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

void WriteBytes(const QString& path, std::string_view bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}
