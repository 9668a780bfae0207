#include "memo.h"
#include "memo_parts.h"

#include "announce.h"
#include "boxes.h"
#include "desktop_keys.h"
#include "test_hooks.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

// The editor's events. Invariant: what the editor shows is what its bytes show when opened afresh
// (soft breaks aside), and it never holds more than its capacity; every edit runs in an EditScope,
// whose end mends the lines it touched (MendingScope in line_mending.h). Whole-text changes: memo_whole_text.cpp.

using memo_parts::ToQString;
using memo_parts::Utf16;
using shown_text::LineBreak;

namespace {

bool IsUndoOrRedo(const QKeyEvent* e) {
    return e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo);
}

// Whether a key may change the text: typing, and every key Qt's editor binds to an edit. Keys that
// only move the cursor or the selection leave a handed-out selection text unbuilt.
bool MayEdit(const QKeyEvent* e, bool readOnly) {
    if (readOnly)
        return false;
    const QString text = e->text();
    if (!text.isEmpty() && (text.front() >= u' ' || text.front() == u'\t' || text.front() == u'\r'))
        return true;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Delete,
          QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
          QKeySequence::InsertLineSeparator})
        if (e->matches(edit))
            return true;
    return false;
}

} // namespace

// An edit of the user's in this editor (see MendingScope): none opens while a whole-text change runs.
class Memo::EditScope : public MendingScope {
public:
    // joinPrevious: the edit is part of the one before it, and one undo takes both back.
    EditScope(Memo& memo, bool grouped, bool joinPrevious = false)
        : MendingScope(memo.edits_, !memo.Busy(), memo, memo.mending_, memo.pieceBound_, grouped, joinPrevious) {}
};

Memo::Memo(QWidget* parent, const Settings& settings)
    : QPlainTextEdit(parent), capacity_(settings.capacity), pieceBound_(std::max<std::size_t>(2, settings.pieceBound)),
      largeFrom_(settings.largeFrom), partBytes_(std::max<std::size_t>(1, settings.partBytes)),
      partsPerTurn_(settings.partsPerTurn) {
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Soft breaks keep every line short, so wrapping at word boundaries never meets a run long
    // enough to make Qt's search for one slow.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Follow(document());
    // Copy and cut put the selection on the clipboard: its text is built at once, so that what was
    // copied stays, whatever happens to the text later (cut removes it right away).
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            selections_.SettleCopied();
    });
}

void Memo::Follow(QTextDocument* doc) {
    connect(doc, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        selections_.TextChanged();
        if (!replacing_) {
            history_.Edited();
            known_.reset();
        }
        if (mending_.Active())
            return; // a soft break holds no bytes, and a mended seam never adds one
        if (edits_.open && !replacing_)
            edits_.open->Changed(position, removed, added);
        else if (removed != added)
            mostBytes_.reset(); // undo, redo or anything else we did not see coming
    });
}

bool Memo::Fits(std::size_t inserted) {
    const QTextCursor cursor = textCursor();
    // An edge inside a surrogate pair leaves its halves alone, each written longer than the pair.
    const auto partsAPair = [this](int at) { return document()->characterAt(at).isLowSurrogate(); };
    const bool parts = partsAPair(cursor.selectionStart()) || partsAPair(cursor.selectionEnd());
    // Compared without adding, so that nothing wraps around.
    if (!parts && mostBytes_ && inserted <= capacity_ && *mostBytes_ <= capacity_ - inserted) {
        *mostBytes_ += inserted;
        return true;
    }
    // Near the limit, after an undo, or where a pair is parted: count exactly.
    const std::size_t kept = KeptBytes(cursor);
    if (inserted > capacity_ || kept > capacity_ - inserted) {
        // Without a selection what stays is all that is held; with one, the next edit counts again.
        mostBytes_ = cursor.hasSelection() ? std::nullopt : std::optional(kept);
        return false;
    }
    mostBytes_ = kept + inserted;
    return true;
}

std::size_t Memo::KeptBytes(const QTextCursor& cursor) const {
    // Counted on the two parts of the text that stay on either side of what is inserted, not as the
    // whole less the selection: a selection or insertion that parts a surrogate pair leaves its
    // halves alone, each written as U+FFFD, longer than the placeholder's byte they were part of.
    const QString held = document()->toRawText();
    const std::vector<LineBreak> breaks = records_.Breaks(document());
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = cursor.selectionEnd();
    const QStringView before = QStringView(held).first(start);
    const auto breaksBefore = before.count(QChar::ParagraphSeparator);
    const auto breaksWithin = QStringView(held).sliced(start, end - start).count(QChar::ParagraphSeparator);
    const auto split = breaks.begin() + breaksBefore;
    return shown_text::Bytes(view_, Utf16(before), {breaks.begin(), split}).size() +
           shown_text::Bytes(view_, Utf16(QStringView(held).sliced(end)), {split + breaksWithin, breaks.end()}).size();
}

namespace {

// The message of a refused paste or drop, naming the character.
QString RefusalMessage(shown_text::View view, char32_t c) {
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    const bool printable = QChar::isPrint(c) && !(c >= 0xD800 && c < 0xE000) &&
                           !(c >= shown_text::kReservedFirst && c <= shown_text::kReservedLast);
    const QString named = printable ? QStringLiteral("“%1” (%2)").arg(QString::fromUcs4(&c, 1), code) : code;
    if (view == shown_text::View::Windows1252)
        return QStringLiteral("O texto não foi inserido: o caractere %1 não existe na codificação deste texto "
                              "(Windows-1252), e o arquivo não poderia guardá-lo.")
            .arg(named);
    return QStringLiteral("O texto não foi inserido: o caractere %1 não pode ser guardado no arquivo.").arg(named);
}

} // namespace

void Memo::Complain(const QString& error) const {
    if (edits_.open)
        edits_.error = error;
    else
        boxes::ShowError(error);
}

bool Memo::Refused(const QString& text, bool keepBreaks, bool box) const {
    const std::optional<char32_t> refused = shown_text::FirstRefused(view_, Utf16(text), keepBreaks);
    if (!refused)
        return false;
    if (box) {
        Complain(RefusalMessage(view_, *refused));
    } else {
        QApplication::beep();
        announce::Say(this, announce::Refused(*refused));
    }
    return true;
}

void Memo::PressEnter() {
    QTextCursor cursor = textCursor();
    // Read before the removal, which may leave the joined line carrying another line's records.
    const QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    const LineBreak kind = mending_.EnterBreak(first, last);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    mending_.InsertLineBreak(cursor, kind);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::Insert(const shown_text::Typed& typed) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int from = cursor.position();
    const QString text = ToQString(typed.text);
    qsizetype start = 0;
    std::size_t k = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n')
            continue;
        if (i > start)
            cursor.insertText(text.sliced(start, i - start));
        mending_.InsertLineBreak(cursor, typed.breaks[k++]);
        start = i + 1;
    }
    if (text.size() > start)
        cursor.insertText(text.sliced(start));
    // Split a long pasted line before the edit ends: Qt lays out a changed line at once, and a
    // line of megabytes takes it long.
    Mend(from, cursor.position());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::keyPressEvent(QKeyEvent* e) {
    if (Busy() && MayEdit(e, false)) {
        // The text is taking a whole-text change: a key that would edit it is refused, as a key
        // the text cannot take is.
        QApplication::beep();
        e->accept();
        return;
    }
    if (standIn_ != nullptr) {
        // A large text going in shows over the editor: the keys that scroll scroll what shows.
        QApplication::sendEvent(standIn_, e);
        return;
    }
    if (MayEdit(e, isReadOnly()))
        SettleHandedOut();
    if (IsUndoOrRedo(e)) {
        // Past the editor's own steps, the whole-text changes before them.
        if (const bool undo = e->matches(QKeySequence::Undo); WholeTextStepFor(undo)) {
            StepWholeText(undo);
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    const QString text = e->text();
    const QChar first = text.isEmpty() ? QChar() : text.front();
    const bool printable = first == u'\t' || (first >= u' ' && first != QChar(0x7F));
    // Ctrl alone makes a shortcut; Ctrl with Alt is AltGr on many layouts, which types.
    const bool shortcut = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
    const bool typing = printable && !shortcut && !isReadOnly();
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !isReadOnly();
    if (typing && Refused(text, false, false)) {
        e->accept();
        return;
    }
    StepOverSoftBreak(e);
    const shown_text::Typed stored = shown_text::FromTyped(view_, Utf16(text), false);
    // Plain typing stays outside an edit block, where Qt merges typed characters into one step;
    // but a character that makes its piece long enough to be split again is a step of its own,
    // the split part of it (Qt joins no later edit to a typed character's step).
    const QTextCursor at = textCursor();
    const bool splits =
        static_cast<std::size_t>(at.block().length() - 1) + stored.text.size() > shown_text::kRegrowth * pieceBound_;
    EditScope scope(*this, !(typing && !at.hasSelection() && !splits));
    if (enter) {
        // Qt makes Shift+Enter a line separator and Ctrl+Enter a raw CR: every Enter is the same Enter.
        if (Fits(2)) // a break is at most CR LF
            PressEnter();
        else
            QApplication::beep();
        e->accept();
        return;
    }
    if (!typing) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (!Fits(shown_text::Bytes(view_, stored.text, {}).size())) {
        QApplication::beep();
        e->accept();
        return;
    }
    const QString storable = ToQString(stored.text);
    const bool qtTypes = storable.front().isPrint() || storable.front() == u'\t';
    if (!qtTypes) {
        // Qt types only a character it can print: not a placeholder's first half, nor a C1
        // control that stands for a Windows-1252 byte.
        QTextCursor cursor = textCursor();
        cursor.insertText(storable);
        setTextCursor(cursor);
        ensureCursorVisible();
        e->accept();
    } else if (storable != text) {
        QKeyEvent replaced(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                           e->nativeModifiers(), storable, e->isAutoRepeat(), static_cast<quint16>(e->count()));
        QPlainTextEdit::keyPressEvent(&replaced);
        e->setAccepted(replaced.isAccepted());
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
}

void Memo::StepOverSoftBreak(const QKeyEvent* e) {
    QTextCursor cursor = textCursor();
    if (isReadOnly() || cursor.hasSelection())
        return;
    const bool backward = (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) ||
                          e->matches(QKeySequence::DeleteStartOfWord);
    const bool forward = e->matches(QKeySequence::Delete) || e->matches(QKeySequence::DeleteEndOfWord) ||
                         e->matches(QKeySequence::DeleteEndOfLine);
    std::optional<int> to = backward ? mending_.OverSoftBreak(cursor, true) : std::nullopt;
    if (!to && forward)
        to = mending_.OverSoftBreak(cursor, false);
    if (!to)
        return;
    cursor.setPosition(*to);
    setTextCursor(cursor);
}

void Memo::inputMethodEvent(QInputMethodEvent* e) {
    SettleHandedOut();
    if (Refused(e->commitString(), false, false)) {
        // The composition ends, and nothing is committed.
        QInputMethodEvent refused(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&refused);
        e->accept();
        return;
    }
    const shown_text::Typed stored = shown_text::FromTyped(view_, Utf16(e->commitString()), false);
    EditScope scope(*this, true);
    if (!stored.text.empty() && !Fits(shown_text::Bytes(view_, stored.text, {}).size())) {
        QApplication::beep();
        e->accept();
        return;
    }
    const QString storable = ToQString(stored.text);
    if (storable != e->commitString()) {
        QInputMethodEvent replaced(e->preeditString(), e->attributes());
        replaced.setCommitString(storable, e->replacementStart(), e->replacementLength());
        QPlainTextEdit::inputMethodEvent(&replaced);
        e->setAccepted(replaced.isAccepted());
    } else {
        QPlainTextEdit::inputMethodEvent(e);
    }
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || isReadOnly())
        return;
    // A middle click pastes the selection it may itself have handed out.
    SettleHandedOut();
    if (!source->hasText())
        return;
    const QString text = source->text();
    if (Refused(text, true, true))
        return;
    const shown_text::Typed stored = shown_text::FromTyped(view_, Utf16(text), true);
    // A pasted break may become CR LF where it meets a lone one, at either end.
    if (!Fits(shown_text::Bytes(view_, stored.text, stored.breaks).size() + 2)) {
        Complain(QStringLiteral("Text exceeds memo capacity"));
        return;
    }
    EditScope scope(*this, true);
    Insert(stored);
}

bool Memo::MoveWithin(QDropEvent* e) {
    const auto* dragged = dynamic_cast<const SelectionData*>(e->mimeData());
    if (dragged == nullptr || !dragged->From(selections_) || e->dropAction() != Qt::MoveAction || isReadOnly())
        return false;
    e->setDropAction(Qt::MoveAction);
    e->accept();
    // Qt ends its own drag state as if the drag had left.
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);

    QTextCursor selected = dragged->Selected(document());
    QTextCursor at = cursorForPosition(e->position().toPoint());
    if (at.position() >= selected.selectionStart() && at.position() <= selected.selectionEnd())
        return true; // dropped onto itself
    // A moved break may become CR LF where it meets a lone one, at either end.
    if (!(mostBytes_ && *mostBytes_ + 2 <= capacity_) && Text().size() + 2 > capacity_) {
        Complain(QStringLiteral("Text exceeds memo capacity"));
        return true;
    }
    SettleHandedOut();
    const shown_text::Typed moved = shown_text::FromTyped(view_, Utf16(dragged->text()), true);
    // Taken out and put in as two edits, each mended on its own: Qt would do both in one, and the
    // lines between the two places would then look edited.
    {
        EditScope scope(*this, true);
        selected.removeSelectedText();
    }
    {
        EditScope scope(*this, true, true);
        setTextCursor(at);
        Insert(moved);
    }
    if (mostBytes_)
        *mostBytes_ += 2;
    return true;
}

void Memo::dropEvent(QDropEvent* e) {
    if (MoveWithin(e))
        return;
    if (const QMimeData* data = e->mimeData();
        data && data->hasText() && !isReadOnly() && shown_text::FirstRefused(view_, Utf16(data->text()), true)) {
        // Refused before Qt takes it, so that a program moving the text keeps its own copy; the box
        // comes once the drop is over, so as not to hold up that program.
        e->ignore();
        QDragLeaveEvent leave;
        QPlainTextEdit::dragLeaveEvent(&leave);
        QTimer::singleShot(0, this, [this, text = data->text()] { Refused(text, true, true); });
        return;
    }
    SettleHandedOut();
    // Moving text by dragging inserts it and then removes it where it was.
    EditScope scope(*this, false);
    QPlainTextEdit::dropEvent(e);
}

namespace {

// The commands of Qt's context menu for a text, by the object names Qt gives them (not documented;
// pinned by the context menu test). Only copying and selecting leave the text as it is.
enum class MenuCommand { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };
constexpr std::array<std::pair<std::string_view, MenuCommand>, 7> kMenuCommands{{
    {"edit-undo", MenuCommand::Undo},
    {"edit-redo", MenuCommand::Redo},
    {"edit-cut", MenuCommand::Cut},
    {"edit-copy", MenuCommand::Copy},
    {"edit-paste", MenuCommand::Paste},
    {"edit-delete", MenuCommand::Delete},
    {"select-all", MenuCommand::SelectAll},
}};

std::optional<MenuCommand> CommandOf(const QAction* action) {
    for (const auto& [known, command] : kMenuCommands)
        if (action->objectName() == QLatin1StringView(known.data(), static_cast<qsizetype>(known.size())))
            return command;
    return std::nullopt;
}

} // namespace

void Memo::contextMenuEvent(QContextMenuEvent* e) {
    // The menu runs an event loop of its own, in which a whole-text change goes on: no edit state
    // lives across it. It shows Qt's commands, but as actions of its own that only note the choice;
    // the chosen command runs once the menu has closed, as one edit, against the text as it is then.
    QMenu menu(this);
    std::optional<MenuCommand> chosen;
    {
        const std::unique_ptr<QMenu> standard(createStandardContextMenu(e->pos()));
        for (const QAction* action : standard->actions()) {
            if (action->isSeparator()) {
                menu.addSeparator();
                continue;
            }
            // A command we cannot run as an edit of our own could change the text unchecked.
            const std::optional<MenuCommand> command = CommandOf(action);
            if (!command)
                continue;
            QAction* mine = menu.addAction(action->icon(), action->text());
            mine->setObjectName(action->objectName());
            mine->setShortcut(action->shortcut());
            if (command == MenuCommand::Redo)
                ShowRedoKeys(mine);
            // Undo and Redo also reach the whole-text changes past the editor's own steps.
            const bool whole = (command == MenuCommand::Undo || command == MenuCommand::Redo) &&
                               WholeTextStepFor(command == MenuCommand::Undo);
            mine->setEnabled(action->isEnabled() || whole);
            connect(mine, &QAction::triggered, &menu, [&chosen, command] { chosen = command; });
        }
    }
    const std::uint64_t revision = selections_.Revision();
    menu.exec(e->globalPos());
    if (!chosen)
        return;
    const MenuCommand command = *chosen;
    if (command == MenuCommand::Copy) {
        copy();
        return;
    }
    if (command == MenuCommand::SelectAll) {
        selectAll();
        return;
    }
    // The menu was made for a text that a whole-text change has since replaced, or is replacing.
    if (Busy() || revision != selections_.Revision() || isReadOnly()) {
        QApplication::beep();
        return;
    }
    SettleHandedOut();
    if (command == MenuCommand::Undo || command == MenuCommand::Redo) {
        const bool undoing = command == MenuCommand::Undo;
        if (WholeTextStepFor(undoing)) {
            StepWholeText(undoing);
            return;
        }
        EditScope scope(*this, false);
        // Undo and redo bring back the breaks as they were.
        scope.SkipMend();
        mostBytes_.reset();
        if (undoing)
            undo();
        else
            redo();
        return;
    }
    EditScope scope(*this, false);
    switch (command) {
    case MenuCommand::Cut:
        cut();
        break;
    case MenuCommand::Paste:
        paste();
        break;
    case MenuCommand::Delete: {
        QTextCursor cursor = textCursor();
        cursor.removeSelectedText();
        setTextCursor(cursor);
        break;
    }
    default:
        break;
    }
}

QMimeData* Memo::createMimeDataFromSelection() const {
    return selections_.HandOut(textCursor());
}
