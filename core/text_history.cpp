#include "text_history.h"

#include <utility>

void TextHistory::Changed(std::string before) {
    redo_.clear();
    undo_.push_back(std::move(before));
    Trim();
}

std::string TextHistory::Undo(std::string current) {
    return Step(undo_, redo_, std::move(current));
}

std::string TextHistory::Redo(std::string current) {
    return Step(redo_, undo_, std::move(current));
}

std::string TextHistory::Step(std::vector<std::string>& from, std::vector<std::string>& to, std::string current) {
    std::string text = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(current));
    Trim();
    return text;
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
