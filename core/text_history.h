#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whole-text changes (New, Open, Encode, Decode) as undo steps. The editor's own undo covers what
// the user types; a whole-text change starts it afresh, so the text it replaced is kept here, as
// bytes, until undo brings it back.
class TextHistory {
public:
    // Steps farther from the text shown go once all the steps kept hold more than budget bytes; the
    // nearest undo and redo steps always stay, so that the last whole-text change can be undone
    // whatever its size.
    static constexpr std::size_t kBudget = std::size_t{16} << 20;
    explicit TextHistory(std::size_t budget = kBudget) : budget_(budget) {}

    // A whole-text change replaced before. What redo would bring back goes.
    void Changed(std::string before);
    // The user edited the text: what redo would bring back no longer follows from it.
    void Edited() { redo_.clear(); }

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The text the last change replaced; current, the text now, becomes what redo brings back.
    // Only where CanUndo().
    std::string Undo(std::string current);
    // The text the last undo replaced; current becomes what undo brings back. Only where CanRedo().
    std::string Redo(std::string current);

    // The bytes all the steps hold.
    std::size_t Held() const;

private:
    // Takes the last step of from, and keeps current as the last of to.
    std::string Step(std::vector<std::string>& from, std::vector<std::string>& to, std::string current);
    void Trim();

    std::size_t budget_;
    std::vector<std::string> undo_; // oldest first
    std::vector<std::string> redo_; // the next to redo last
};
