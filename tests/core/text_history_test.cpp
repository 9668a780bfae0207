/*
 * Runs short scripts of changes, edits, undos and redos against a TextHistory and compares the
 * text after each step. The history is never asked for the current text: the test keeps it in a
 * local string, hands it over on a change, undo or redo, and takes back the text to show. A
 * separate test measures what the history holds when one text alone exceeds the budget.
 */
#include "text_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A script of steps on a text, and the text after each: "=x" a whole-text change to x, "+x" the
// user edits the text to x, "u" undo, "r" redo (each only where possible, otherwise nothing).
struct HistoryCase {
    const char* name;
    std::size_t budget;
    std::vector<std::string> steps;
    std::vector<std::string> shown; // after each step
};

std::vector<HistoryCase> HistoryCases() {
    return {
        {"undoBringsBackEachChange", TextHistory::kBudget, {"=b", "=c", "u", "u", "u"}, {"b", "c", "b", "a", "a"}},
        {"redoAfterUndo",
         TextHistory::kBudget,
         {"=b", "=c", "u", "u", "r", "r", "r"},
         {"b", "c", "b", "a", "b", "c", "c"}},
        {"anEditDropsRedo", TextHistory::kBudget, {"=b", "u", "+a2", "r", "u"}, {"b", "a", "a2", "a2", "a2"}},
        {"anEditKeepsUndo", TextHistory::kBudget, {"=b", "+b2", "u", "r"}, {"b", "b2", "a", "b2"}},
        {"aChangeDropsRedo", TextHistory::kBudget, {"=b", "u", "=c", "r", "u"}, {"b", "a", "c", "c", "a"}},
        {"emptyTextsAreSteps", TextHistory::kBudget, {"=", "u", "r"}, {"", "a", ""}},
        // Over the budget the oldest steps go; the nearest stays however large.
        {"budgetDropsTheOldest", 4, {"=bbb", "=ccc", "=d", "u", "u", "u"}, {"bbb", "ccc", "d", "ccc", "ccc", "ccc"}},
        {"budgetKeepsTheNearestUndoAndRedo",
         2,
         {"=bbbbbb", "=cccccc", "u", "r", "u"},
         {"bbbbbb", "cccccc", "bbbbbb", "cccccc", "bbbbbb"}},
        {"budgetDropsTheFarthestRedo", 3, {"=bb", "=cc", "u", "u", "r", "r"}, {"bb", "cc", "bb", "a", "bb", "bb"}},
    };
}

class TextHistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(TextHistoryTest, stepsBringBackTheTexts) {
    const HistoryCase& c = GetParam();
    // Stops the test here on a miscounted script, since the loop indexes both lists with the same
    // i.
    ASSERT_EQ(c.steps.size(), c.shown.size());
    TextHistory history(c.budget);
    std::string shown = "a";
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const std::string& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + step);
        if (step[0] == '=') {
            history.Changed(shown);
            shown = step.substr(1);
        } else if (step[0] == '+') {
            // No text is passed: the history first sees the edited text when the next undo hands
            // it over. In anEditKeepsUndo, "b2" goes in at "u" and so comes back at "r".
            history.Edited();
            shown = step.substr(1);
        } else if (step == "u" && history.CanUndo()) {
            shown = history.Undo(shown);
        } else if (step == "r" && history.CanRedo()) {
            shown = history.Redo(shown);
        }
        // Also checked after a "u" or "r" that was not possible, where the text must stay as it
        // was.
        EXPECT_EQ(shown, c.shown[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, TextHistoryTest, ::testing::ValuesIn(HistoryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextHistoryTest, holdsAboutOneTextWhenTheTextIsLarge) {
    const std::size_t size = TextHistory::kBudget * 2;
    TextHistory history;
    std::string shown(size, 'a');
    // Each text is twice the budget, so a change leaves just the text before it: after 'd' is
    // shown, only the 'c' text is held.
    for (const char c : {'b', 'c', 'd'}) {
        history.Changed(std::move(shown));
        // The string was moved from and has no known content until it is assigned again.
        shown.assign(size, c);
    }
    EXPECT_EQ(history.Held(), size);
    shown = history.Undo(std::move(shown));
    EXPECT_EQ(shown, std::string(size, 'c'));
    EXPECT_FALSE(history.CanUndo());
    // The undo swapped one text for another: 'c' went out and 'd' is now held for redo.
    EXPECT_EQ(history.Held(), size);
}

} // namespace
