#pragma once

// What the editor's units share (memo.cpp: its events; memo_whole_text.cpp: its whole-text changes;
// memo_selection.cpp: the selection's text handed out). Not for use outside the editor.

#include "memo.h"
#include "work_progress.h"

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTimer>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace memo_parts {

// From this size on, a whole-text change goes in a part at a time while the event loop runs; and a
// document this large is destroyed a while after the text in its place shows.
constexpr std::size_t kLargeText = std::size_t{1} << 20;

using line_records::ToQString;
using line_records::Utf16;

} // namespace memo_parts

// A selection's text for the X selection, a drag or the clipboard. Qt asks for one on every change
// of the selection, and building it takes as long as the selection is big, so it is built only
// when someone asks for its text, or before the text it was taken from changes.
class Memo::SelectionData : public QMimeData {
public:
    SelectionData(const Memo& memo, const QTextCursor& cursor)
        : memo_(&memo), start_(cursor.selectionStart()), end_(cursor.selectionEnd()), revision_(memo.revision_) {}

    void Settle() {
        if (const Memo* memo = Source())
            setText(Build(*memo));
        memo_ = nullptr;
    }
    // The text it was taken from goes: from now on it gives no text.
    void Forget() { memo_ = nullptr; }
    // Whether it was taken from memo, which still holds that text.
    bool From(const Memo& memo) const { return Source() == &memo; }
    // The selection it was taken from, in the editor that still holds it.
    QTextCursor Selected(QTextDocument* doc) const {
        QTextCursor cursor(doc);
        cursor.setPosition(start_);
        cursor.setPosition(end_, QTextCursor::KeepAnchor);
        return cursor;
    }

    QStringList formats() const override {
        return Source() ? QStringList{QStringLiteral("text/plain")} : QMimeData::formats();
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (const Memo* memo = Source(); memo && mimeType == QLatin1String("text/plain")) {
            // Built once: the requests for each of its names on X come one after another.
            if (!built_)
                built_ = Build(*memo);
            return *built_;
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    // The editor, while it still holds the text this was taken from.
    const Memo* Source() const {
        if (memo_ && memo_->revision_ != revision_)
            memo_ = nullptr; // changed behind our back: no text rather than another one
        return memo_.data();
    }
    QString Build(const Memo& memo) const { return built_ ? *built_ : memo.ClipboardText(Selected(memo.document())); }

    mutable QPointer<const Memo> memo_;
    int start_;
    int end_;
    std::uint64_t revision_;
    mutable std::optional<QString> built_;
};
