#pragma once

#include "shown_text.h"

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QVariant>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes of an editor's document: its lines' text in the view they are shown in, and between
// them the breaks their records give. Invariant: every line but the last carries, in its block
// format, the kind of the break after it, and every line but the first the kind of the break before
// it, both equal; a kind equal to the text's most common one (Default()) is left out of the format.
// Breaks go into a document only through a Writer, and a document becomes bytes only through a
// Reading, so the bytes read are the bytes that went in.
//
// Each break is recorded twice, in the block formats of the two lines it separates. This relies on
// two things Qt does (pinned by memo_test's qtJoin_keepsOneOfTheTwoFormats and the undo tests):
// joining two blocks keeps the format of one of them, never a third, and undo and redo bring back
// block formats set within an edit. So after an edit each surviving break still has one record on a
// line the edit did not touch, from which the mending copies it back.
class LineRecords {
public:
    // The break of every line whose block format carries none.
    shown_text::LineBreak Default() const { return default_; }
    void SetDefault(shown_text::LineBreak kind) { default_ = kind; }
    // The most common of breaks, CR LF where there are none: only the lines whose break differs
    // from it get a format of their own.
    static shown_text::LineBreak MostCommon(const std::vector<shown_text::LineBreak>& breaks);

    // The break that ends the line before block (block is not the first), and the one that ends
    // block's own line (block is not the last).
    shown_text::LineBreak Before(const QTextBlock& block) const;
    shown_text::LineBreak After(const QTextBlock& block) const;
    QTextBlockFormat WithBreaks(QTextBlockFormat format, shown_text::LineBreak before,
                                shown_text::LineBreak after) const;
    // Makes the break after block kind, in both its records.
    void SetBreakAfter(QTextCursor& cursor, const QTextBlock& block, shown_text::LineBreak kind) const;
    // The breaks between doc's lines, in order.
    std::vector<shown_text::LineBreak> Breaks(const QTextDocument* doc) const;
    // Whether doc shows shown with these breaks, soft breaks aside.
    bool Holds(const QTextDocument* doc, const QString& shown, const std::vector<shown_text::LineBreak>& breaks) const;
    // Records breaks on a document just filled with the text they go with, not as an undoable edit.
    void RecordAll(QTextDocument* doc, const std::vector<shown_text::LineBreak>& breaks) const;

    class Writer;
    class Reading;

private:
    shown_text::LineBreak default_ = shown_text::LineBreak::CrLf;
};

namespace line_records {

inline std::u16string_view Utf16(QStringView s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

inline QString ToQString(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The break records of a document's lines, each block format looked up once: lines share a handful.
class BreakFormats {
public:
    explicit BreakFormats(const QTextDocument* doc);
    // Whether any line has a break of its own: until one has, every break is the default.
    bool Any() const { return any_; }
    // The break before block (not the first), otherwise where its format records none (the same
    // otherwise for every call: the answer is kept per format).
    shown_text::LineBreak Before(const QTextBlock& block, shown_text::LineBreak otherwise);

private:
    bool any_;
    std::vector<std::pair<int, shown_text::LineBreak>> known_;
};

} // namespace line_records

// The records of the breaks of a text going into a document line after line, in one go or a part at
// a time: the one way a whole text's breaks go in. The lines must hold the plain format until then.
class LineRecords::Writer {
public:
    // From the first line on; records gives the default as it is at each call.
    Writer(const LineRecords& records, QTextBlockFormat plain)
        : records_(records), plain_(std::move(plain)), previous_(records.Default()) {}
    // Records the breaks after the lines from block on: breaks[i] ends the i-th of them.
    void Write(QTextCursor& cursor, QTextBlock block, const std::vector<shown_text::LineBreak>& breaks);
    // The record of the last line of cursor's document, once all the text is in.
    void Close(QTextCursor& cursor) const;
    // The break that ends the line before the next one written.
    shown_text::LineBreak Previous() const { return previous_; }

private:
    const LineRecords& records_;
    QTextBlockFormat plain_;
    shown_text::LineBreak previous_;
};

// The bytes of a document a run of lines at a time, so that a large text is read between turns of
// the event loop; Step with the largest size reads it all at once. The document must not change
// meanwhile.
class LineRecords::Reading {
public:
    // lastBreak stands for the break before the last line, in a document still being filled whose
    // last line has no record of it yet.
    Reading(const QTextDocument* doc, const LineRecords& records, shown_text::View view,
            std::optional<shown_text::LineBreak> lastBreak = std::nullopt);
    // Reads on through the line about units UTF-16 units ahead; true once the whole text is read.
    bool Step(std::size_t units);
    // The UTF-16 units read, and all of them.
    std::size_t Done() const { return static_cast<std::size_t>(from_); }
    std::size_t Total() const { return static_cast<std::size_t>(end_); }
    std::string Take() { return std::move(bytes_); }
    // The bytes of all of doc at once.
    static std::string All(const QTextDocument* doc, const LineRecords& records, shown_text::View view,
                           std::optional<shown_text::LineBreak> lastBreak = std::nullopt);

private:
    const LineRecords& records_;
    shown_text::View view_;
    QTextCursor cursor_;
    line_records::BreakFormats formats_;
    QTextBlock last_;
    std::optional<shown_text::LineBreak> lastBreak_;
    int from_ = 0; // where the next line starts
    int end_;
    std::string bytes_;
    std::vector<shown_text::LineBreak> breaks_;
};
