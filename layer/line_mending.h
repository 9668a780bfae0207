#pragma once

#include "line_records.h"
#include "shown_text.h"

#include <QPlainTextEdit>
#include <QString>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <optional>
#include <vector>

// The mending of an editor's lines after an edit. Invariant: once Mend has run on the lines an edit
// touched, their break records hold again as line_records.h states, the seam rules hold where two
// breaks meet, and no piece is longer than the regrowth limit. The document's changes while it
// mends are its own (Active()), never an edit to follow.
class LineMending {
public:
    explicit LineMending(const LineRecords& records) : records_(records) {}

    // After an edit that changed [from, to) of doc, the lines it touched take their breaks from the
    // lines around them, the breaks at its ends follow the seam rules (an empty piece goes with its
    // soft break), and a piece grown past the regrowth limit of pieceBound is split again. Part of
    // the edit's undo step. Returns whether it changed anything.
    bool Mend(QTextDocument* doc, int from, int to, std::size_t pieceBound);
    bool Active() const { return active_; }

    // Puts a break of kind at cursor, the line's own break going with its second half; Mend gives
    // the first half its new break.
    void InsertLineBreak(QTextCursor& cursor, shown_text::LineBreak kind) const;
    // The break Enter puts in place of the selection from first to last: from the real breaks
    // nearest it, past any soft ones.
    shown_text::LineBreak EnterBreak(const QTextBlock& first, const QTextBlock& last) const;
    // Where Backspace at the start of a piece (backward), or Delete at its end, steps over the soft
    // break first, so that the key takes the character beyond it, as in one long line; none where
    // no soft break is there.
    std::optional<int> OverSoftBreak(const QTextCursor& cursor, bool backward) const;

private:
    // Removes the break at position at, the joined line keeping the breaks around the two.
    void RemoveBreak(QTextCursor& cursor, int at) const;
    // Splits a line longer than the regrowth limit into pieces. Returns how many breaks it added.
    int SplitPiece(QTextCursor& cursor, const QTextBlock& block, std::size_t pieceBound) const;

    const LineRecords& records_;
    bool active_ = false;
};

// One user edit. While it lives it collects the range Qt reports changed; at its end the lines
// that range touched get their breaks (Mend), as part of the same undo step. Scopes do not nest:
// an inner one (a paste started by a key) leaves the work to the outer one. A scope covers one
// action, never an event loop run inside it (a box waits until the scope has ended), and none opens
// where the editor takes no edit of the user's.
class MendingScope {
public:
    // Where an editor keeps the scope open, and the error its edit met, shown once it has ended.
    struct Slot {
        MendingScope* open = nullptr;
        std::optional<QString> error;
    };
    // opens: the editor takes edits of the user's now. grouped: the edit runs as one edit block;
    // joinPrevious: it is part of the one before it, and one undo takes both back.
    MendingScope(Slot& slot, bool opens, QPlainTextEdit& editor, LineMending& mending, std::size_t pieceBound,
                 bool grouped, bool joinPrevious);
    ~MendingScope();
    MendingScope(const MendingScope&) = delete;
    MendingScope& operator=(const MendingScope&) = delete;

    // Changes that meet make one place to mend. Apart, as when text dragged within the editor is
    // taken out in one place and put in another, each is mended on its own: the lines between them
    // are untouched, and the records they hold are the right ones.
    void Changed(int position, int removed, int added);
    // Undo and redo bring back the breaks as they were.
    void SkipMend() { mend_ = false; }

private:
    Slot& slot_;
    QPlainTextEdit& editor_;
    LineMending& mending_;
    std::size_t pieceBound_;
    bool outer_;
    bool mend_ = true;
    QTextCursor group_;
    struct Range {
        int from, to;
    };
    std::vector<Range> changed_;
};
