#pragma once

#include <QPlainTextEdit>

class QTextDocument;

// Shows a large text while it goes in, over the editor, whose own document stays the one it replaces,
// untouched, until the new one is whole. Qt lays out every line of a document a view is given afresh
// (a layout object made for each line: for a large text, a long wait and much memory), but not one
// that another view of the same width has laid out: so neither the text put back on Cancel nor the
// one handed over once whole is laid out again. Only for looking: the focus stays with the editor,
// which hands on the keys that scroll; a click, a menu, a drop or a zoom here would act on a view
// that is about to go.
// Invariant: it takes no focus and no input but the keys the editor hands on, and changes no text.
class StandIn : public QPlainTextEdit {
public:
    // Over over, laid out as it is, so that its lines wrap at the same width.
    explicit StandIn(QPlainTextEdit* over);

    // Whether doc's lines are wrapped for a view width wide, as its layout has them now: then a view
    // of that width takes it as it is.
    static bool LaidOutFor(const QTextDocument* doc, int width);

protected:
    // The keys the editor hands on; none goes back to it.
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;
};
