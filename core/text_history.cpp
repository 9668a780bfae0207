#include "text_history.h"

#include <utility>

void TextHistory::Changed(std::string before) {
    redo_.clear();
    undo_.push_back(std::move(before));
    Trim();
}

std::string TextHistory::Undo(std::string current) {
    std::string before = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(std::move(current));
    Trim();
    return before;
}

std::string TextHistory::Redo(std::string current) {
    std::string after = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(std::move(current));
    Trim();
    return after;
}

std::size_t TextHistory::Held() const {
    std::size_t held = 0;
    for (const auto* steps : {&undo_, &redo_})
        for (const std::string& s : *steps)
            held += s.size();
    return held;
}

void TextHistory::Trim() {
    // The steps farthest from the text shown go first: the oldest undo, then the last redo. The
    // nearest step each way stays.
    std::size_t held = Held();
    while (held > budget_ && (undo_.size() > 1 || redo_.size() > 1)) {
        auto& steps = undo_.size() > 1 ? undo_ : redo_;
        held -= steps.front().size();
        steps.erase(steps.begin());
    }
}
