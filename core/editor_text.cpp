#include "editor_text.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editor_text {
namespace {

[[noreturn]] void CannotOpen(const std::string& fileName) { throw FileError("Cannot open file " + fileName); }
[[noreturn]] void TooLarge() { throw FileError("Text exceeds memo capacity"); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string LoadFile(const std::string& fileName) {
    // O_NONBLOCK so that a FIFO cannot hang the open; its type is refused right after.
    Fd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        CannotOpen(fileName);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        CannotOpen(fileName);
    if (static_cast<std::size_t>(st.st_size) > kMemoCapacity)
        TooLarge();

    // One piece, sized from fstat; a file that grows meanwhile is read on, up to the limit.
    std::string bytes;
    std::size_t have = 0;
    std::size_t want = static_cast<std::size_t>(st.st_size) + 1;
    for (;;) {
        // Up to want, not the count handed to the lambda: GCC 12's library may hand a larger one.
        bytes.resize_and_overwrite(want, [&](char* buf, std::size_t) {
            while (have < want) {
                const ssize_t got = ::read(fd.get(), buf + have, want - have);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break; // an error after the open is taken as the end: Load keeps what it got
                have += static_cast<std::size_t>(got);
            }
            return have;
        });
        if (have < want)
            break;
        if (have > kMemoCapacity)
            TooLarge();
        want = std::min(kMemoCapacity + 1, want * 2);
    }
    return bytes;
}

void SaveFile(const std::string& fileName, std::string_view bytes) {
    QSaveFile file(QFile::decodeName(fileName.c_str()));
    // A folder we may not write in, holding a file we may: write that file in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError("Cannot create file " + fileName);
    const qint64 size = static_cast<qint64>(bytes.size());
    qint64 done = 0;
    while (done < size) {
        const qint64 wrote = file.write(bytes.data() + done, size - done);
        if (wrote <= 0)
            break;
        done += wrote;
    }
    // QSaveFile's commit ignores a failing sync, so a disk that lost the bytes would still replace
    // the old file; sync here and keep the old file when it fails.
    if (done != size || !file.flush() || ::fdatasync(file.handle()) != 0) {
        file.cancelWriting();
        file.commit(); // removes the temporary file; the target is untouched
        throw FileError("Stream write error");
    }
    if (!file.commit())
        throw FileError("Stream write error");
}

std::string Document::Read() const {
    return shown_text::Bytes(shown_.view, shown_.text, shown_.breaks);
}

bool Document::Replace(std::string_view s) {
    if (s == Read())
        return false;
    shown_ = shown_text::Show(s);
    return true;
}

void Document::Load(const std::string& fileName) { Replace(LoadFile(fileName)); }

std::size_t Document::Type(std::size_t from, std::size_t to, std::u16string_view typed, bool keepBreaks) {
    return Edit(from, to, shown_text::FromTyped(shown_.view, typed, keepBreaks));
}

std::size_t Document::Enter(std::size_t from, std::size_t to) {
    const std::u16string& text = shown_.text;
    std::optional<shown_text::LineBreak> ending;
    std::optional<shown_text::LineBreak> above;
    const std::size_t before = static_cast<std::size_t>(std::count(text.begin(), text.begin() + from, u'\n'));
    if (text.find(u'\n', to) != std::u16string::npos)
        ending =
            shown_.breaks[before + static_cast<std::size_t>(std::count(text.begin() + from, text.begin() + to, u'\n'))];
    if (before > 0)
        above = shown_.breaks[before - 1];
    return Edit(from, to, {u"\n", {shown_text::EnterBreak(ending, above)}});
}

std::size_t Document::Edit(std::size_t from, std::size_t to, const shown_text::Typed& inserted) {
    std::u16string& text = shown_.text;
    std::vector<shown_text::LineBreak>& breaks = shown_.breaks;
    const auto breaksBefore = [&text](std::size_t at) {
        return static_cast<std::size_t>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), u'\n'));
    };
    const std::size_t first = breaksBefore(from);
    const std::size_t removed = breaksBefore(to) - first;
    text.replace(from, to - from, inserted.text);
    breaks.erase(breaks.begin() + static_cast<std::ptrdiff_t>(first),
                 breaks.begin() + static_cast<std::ptrdiff_t>(first + removed));
    breaks.insert(breaks.begin() + static_cast<std::ptrdiff_t>(first), inserted.breaks.begin(), inserted.breaks.end());
    const std::size_t end = from + inserted.text.size();

    // Two breaks with nothing between them at either end of the edit.
    const std::size_t lo = from > 0 ? from - 1 : 0;
    for (std::size_t j = std::min(end, text.size()); j-- > lo;) {
        if (j + 1 >= text.size() || text[j] != u'\n' || text[j + 1] != u'\n')
            continue;
        const std::size_t k = breaksBefore(j);
        const auto isNew = [from, end](std::size_t at) { return at >= from && at < end; };
        switch (shown_text::SeamBetween(breaks[k], isNew(j), breaks[k + 1], isNew(j + 1))) {
        case shown_text::Seam::Keep:
            break;
        case shown_text::Seam::LaterIsCrLf:
            breaks[k + 1] = shown_text::LineBreak::CrLf;
            break;
        case shown_text::Seam::EarlierIsCrLf:
            breaks[k] = shown_text::LineBreak::CrLf;
            break;
        case shown_text::Seam::Join:
            breaks[k] = shown_text::LineBreak::CrLf;
            breaks.erase(breaks.begin() + static_cast<std::ptrdiff_t>(k + 1));
            text.erase(j + 1, 1);
            break;
        }
    }
    return end;
}

} // namespace editor_text
