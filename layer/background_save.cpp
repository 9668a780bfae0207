/*
 * Passes whole-file writes to one worker thread through a locked queue. Save appends an entry and
 * wakes the worker; Run takes the front one, writes it with the lock released, then posts the
 * outcome to the owner's thread as a queued call. The mutex guards the queue and both flags.
 */
#include "background_save.h"

#include "text_files.h"

#include <QMetaObject>
#include <QPointer>

#include <exception>

// The new thread uses the mutex, condition variable and queue at once, so thread_ must stay the
// last member declared.
BackgroundSave::BackgroundSave(QObject* parent) : QObject(parent), thread_([this] { Run(); }) {}

BackgroundSave::~BackgroundSave() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundSave::Save(std::string fileName, std::string&& bytes) {
    {
        const std::lock_guard lock(mutex_);
        writes_.emplace_back(std::move(fileName), std::move(bytes));
    }
    wake_.notify_one();
}

bool BackgroundSave::Pending() const {
    const std::lock_guard lock(mutex_);
    return writing_ || !writes_.empty();
}

void BackgroundSave::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The writes asked for are done even when stopping: the user asked for them.
        wake_.wait(lock, [this] { return stopping_ || !writes_.empty(); });
        if (writes_.empty())
            return;
        auto [fileName, bytes] = std::move(writes_.front());
        writes_.pop_front();
        // Set under the same lock as the pop, so Pending() cannot report false while this write is
        // still running.
        writing_ = true;
        lock.unlock();
        QString error;
        QString notice;
        try {
            notice = QString::fromStdString(text_files::SaveFile(fileName, bytes));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Erro inesperado");
        }
        bytes = std::string();
        lock.lock();
        writing_ = false;
        const bool idle = writes_.empty();
        if (stopping_)
            continue; // nobody is left to tell
        // Told on the thread that owns this, where it still lives.
        QMetaObject::invokeMethod(
            this,
            [this, error, notice, idle] {
                if (!error.isEmpty())
                    emit failed(error);
                if (!notice.isEmpty())
                    emit noticed(notice);
                // Checked again on delivery, since a Save may have come after the worker found the
                // queue empty.
                if (idle && !Pending())
                    emit this->idle();
            },
            Qt::QueuedConnection);
    }
}
