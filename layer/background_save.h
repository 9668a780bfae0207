#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// Writes files on a thread of its own, one after another in the order asked, so that writing and
// syncing a large text holds up nothing; each write has its own copy of the bytes. A failure comes
// back on the thread that asked, as failed(). The destructor waits for the writes asked for: the
// program ending never leaves a file half written.
class BackgroundSave : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundSave)

public:
    explicit BackgroundSave(QObject* parent = nullptr);
    ~BackgroundSave() override;

    // Makes bytes the named file's whole content, as text_files::SaveFile does.
    void Save(std::string fileName, std::string&& bytes);
    // Whether a write is asked for and not yet done.
    bool Pending() const;

signals:
    // error: the text the error box shows.
    void failed(const QString& error);
    // Saved, with something the user should still be told (see text_files::FileWriter::Finish).
    void noticed(const QString& notice);
    // Every write asked for is done.
    void idle();

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, std::string>> writes_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
