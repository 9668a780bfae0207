#pragma once

#include "ansi_text.h"

#include <QPlainTextEdit>

#include <string>
#include <string_view>
#include <vector>

class QTextBlock;
class QTextBlockFormat;
class QTextCursor;

// A multi-line editor whose text is a byte string. Each byte shows as one Windows-1252 character
// and comes back exactly; CR LF, lone LF and lone CR each show as a line break and are kept as
// they were. A typed or pasted character Windows-1252 cannot hold becomes '?', so what the editor
// shows is always what Text() returns.
class Memo : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Memo)

public:
    explicit Memo(QWidget* parent = nullptr);

    // The whole text, exactly as held.
    std::string Text() const;
    // Makes the text exactly bytes. Returns false, and touches nothing (no undo step, no cursor
    // move), when bytes already equal the text.
    bool SetText(std::string_view bytes);
    void Clear();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // The break that ends the line before block (block is not the first), and the one that ends
    // block's own line (block is not the last). Each break is recorded on both of its lines.
    ansi::LineBreak BreakBefore(const QTextBlock& block) const;
    ansi::LineBreak BreakAfter(const QTextBlock& block) const;
    QTextBlockFormat WithBreaks(QTextBlockFormat format, ansi::LineBreak before, ansi::LineBreak after) const;
    // After an edit, the lines it touched take their breaks from the lines around them.
    void MendBreaks();
    // The breaks between the lines, in order.
    std::vector<ansi::LineBreak> Breaks() const;
    bool Holds(const QString& shown, const std::vector<ansi::LineBreak>& breaks) const;
    void InsertLineBreak(QTextCursor& cursor, ansi::LineBreak kind) const;
    void PressEnter();
    void InsertPlain(QStringView text);

    // The break of every line whose block format carries none; SetText picks the most common one.
    ansi::LineBreak defaultBreak_ = ansi::LineBreak::CrLf;
    // The part of the text the last edit changed, in positions after it; from_ < 0 when none.
    int changedFrom_ = -1;
    int changedTo_ = -1;
};
