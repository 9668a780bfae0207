#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>

// The wait cursor while a long piece of work runs, and never left behind. On X it shows at once:
// Qt sends the new cursor of each window and flushes it before setOverrideCursor returns, so it
// shows even while the work keeps the event loop from running.
class WaitCursor {
public:
    explicit WaitCursor(bool show) : shown_(show) {
        if (shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

// Keeps the wait cursor up after a large change until it is painted: Qt lays out and paints the
// new text only once the event loop runs again, and that takes long too. It goes once the paint
// requests queued before it are handled (Qt queues them at low priority, as this), or with owner.
class WaitUntilPainted : public QObject {
public:
    static void Start(QObject* owner) { new WaitUntilPainted(owner); }

protected:
    void customEvent(QEvent* e) override {
        if (e->type() == kDone)
            deleteLater();
    }

private:
    static constexpr QEvent::Type kDone = static_cast<QEvent::Type>(QEvent::User + 13);

    explicit WaitUntilPainted(QObject* owner) : QObject(owner), wait_(true) {
        QCoreApplication::postEvent(this, new QEvent(kDone), Qt::LowEventPriority);
    }

    WaitCursor wait_;
};
