#include "memo.h"

#include "wait_cursor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

using ansi::LineBreak;

namespace {

// Every break is recorded twice, in the block formats of the two lines it separates: as the break
// after the first and the break before the second. When an edit joins lines, Qt keeps one of the
// two blocks' formats (the first's, or the second's when the first was emptied), so one record of
// each surviving break is always left on a line the edit did not touch; MendBreaks copies it back.
constexpr int kBreakBefore = QTextFormat::UserProperty + 1;
constexpr int kBreakAfter = QTextFormat::UserProperty + 2;

LineBreak ToBreak(const QVariant& kind, LineBreak otherwise) {
    if (!kind.isValid())
        return otherwise;
    switch (kind.toInt()) {
    case static_cast<int>(LineBreak::Lf):
        return LineBreak::Lf;
    case static_cast<int>(LineBreak::Cr):
        return LineBreak::Cr;
    default:
        return LineBreak::CrLf;
    }
}

// From this size on, reading or replacing the whole text takes long enough to show the wait cursor.
constexpr std::size_t kLargeText = std::size_t{1} << 20;

// Qt looks ahead for a word boundary before it wraps a line anywhere, which makes laying out a
// line quadratic in its longest run without one. An encoded text is often one long line of such
// a run, so past this length the editor wraps anywhere instead.
constexpr std::size_t kLongestWord = 1024;

template <typename Char> bool HasLongWord(const Char* text, std::size_t size) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            run = 0;
        else if (++run > kLongestWord)
            return true;
    }
    return false;
}

QTextOption::WrapMode WrapFor(bool longWord) {
    return longWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

std::u16string_view View(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Only Enter and pasted breaks may split a line: a CR, LF or Unicode separator arriving as a
// character would become a break Qt invents, so it is stored as '?' like any other character
// Windows-1252 cannot hold.
bool Storable(char16_t c) {
    return c != u'\r' && c != u'\n' && ansi::IsMappable(c);
}

bool AllStorable(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return Storable(c.unicode()); });
}

QString ToStorable(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character, one '?'
        out += Storable(c.unicode()) ? c : QChar(u'?');
    }
    return out;
}

} // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(WrapFor(false));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        const bool first = changedFrom_ < 0;
        changedFrom_ = first ? position : std::min(changedFrom_, position);
        changedTo_ = first ? position + added : std::max(changedTo_, position + added);
    });
}

LineBreak Memo::BreakBefore(const QTextBlock& block) const {
    return ToBreak(block.blockFormat().property(kBreakBefore), defaultBreak_);
}

LineBreak Memo::BreakAfter(const QTextBlock& block) const {
    return ToBreak(block.blockFormat().property(kBreakAfter), defaultBreak_);
}

QTextBlockFormat Memo::WithBreaks(QTextBlockFormat format, LineBreak before, LineBreak after) const {
    for (const auto& [property, kind] : {std::pair{kBreakBefore, before}, std::pair{kBreakAfter, after}}) {
        if (kind == defaultBreak_)
            format.clearProperty(property);
        else
            format.setProperty(property, static_cast<int>(kind));
    }
    return format;
}

void Memo::MendBreaks() {
    const int from = std::exchange(changedFrom_, -1);
    const int to = std::exchange(changedTo_, -1);
    if (from < 0)
        return;
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(from, to));
    if (!first.isValid() || !last.isValid())
        return;

    // The line before the edit is untouched: its record of the break that ends it is right. Lines
    // the edit inserted carry the break before them; the line after the edit is untouched too.
    struct Mend {
        QTextBlock block;
        LineBreak before, after;
    };
    std::vector<Mend> mends;
    const auto want = [&](const QTextBlock& b, LineBreak before, LineBreak after) {
        if (before != BreakBefore(b) || after != BreakAfter(b))
            mends.push_back({b, before, after});
    };
    LineBreak before = first.previous().isValid() ? BreakAfter(first.previous()) : BreakBefore(first);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const LineBreak after = b.next().isValid() ? BreakBefore(b.next()) : BreakAfter(b);
        want(b, before, after);
        if (b == last)
            break;
        before = after;
    }
    if (mends.empty())
        return;

    QTextCursor cursor(doc);
    // Part of the edit just made, so that undo and redo take it along.
    cursor.joinPreviousEditBlock();
    for (const Mend& m : mends) {
        cursor.setPosition(m.block.position());
        cursor.setBlockFormat(WithBreaks(m.block.blockFormat(), m.before, m.after));
    }
    cursor.endEditBlock();
    changedFrom_ = -1;
}

std::vector<LineBreak> Memo::Breaks() const {
    const QTextDocument* doc = document();
    const auto count = static_cast<std::size_t>(doc->blockCount() - 1);
    // Until some line gets a break of its own, no format carries one and every break is the default.
    const QList<QTextFormat> formats = doc->allFormats();
    if (std::none_of(formats.begin(), formats.end(),
                     [](const QTextFormat& f) { return f.hasProperty(kBreakBefore) || f.hasProperty(kBreakAfter); }))
        return std::vector<LineBreak>(count, defaultBreak_);

    // Blocks share a handful of formats: look each format up once, by its index.
    struct Known {
        int formatIndex;
        LineBreak kind;
    };
    std::vector<Known> known;
    std::vector<LineBreak> breaks;
    breaks.reserve(count);
    for (QTextBlock b = doc->firstBlock().next(); b.isValid(); b = b.next()) {
        const int index = b.blockFormatIndex();
        auto it = std::find_if(known.begin(), known.end(), [index](const Known& k) { return k.formatIndex == index; });
        if (it == known.end())
            it = known.insert(known.end(), Known{index, BreakBefore(b)});
        breaks.push_back(it->kind);
    }
    return breaks;
}

std::string Memo::Text() const {
    const WaitCursor wait(static_cast<std::size_t>(document()->characterCount()) > kLargeText);
    // toPlainText would turn U+00A0 into a space and lose byte 0xA0.
    const QString shown = document()->toRawText();
    return ansi::FromDisplay(View(shown), Breaks());
}

bool Memo::Holds(const QString& shown, const std::vector<LineBreak>& breaks) const {
    const QTextDocument* doc = document();
    if (doc->characterCount() - 1 != shown.size() || static_cast<std::size_t>(doc->blockCount()) != breaks.size() + 1)
        return false;
    // The document separates its lines with U+2029 where shown has '\n'.
    const auto same = [](QChar held, QChar s) {
        return held == s || (held == QChar::ParagraphSeparator && s == u'\n');
    };
    // A few characters first: a changed text, such as an encoded one, mostly differs everywhere.
    const qsizetype samples = std::min<qsizetype>(shown.size(), 64);
    for (qsizetype i = 0; i < samples; ++i) {
        const qsizetype at = i * shown.size() / samples;
        if (!same(doc->characterAt(static_cast<int>(at)), shown[at]))
            return false;
    }
    const QString held = doc->toRawText();
    return std::equal(held.begin(), held.end(), shown.begin(), same) && Breaks() == breaks;
}

bool Memo::SetText(std::string_view bytes) {
    const WaitCursor wait(bytes.size() > kLargeText);
    QString shown(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    std::vector<LineBreak> breaks;
    shown.resize(static_cast<qsizetype>(ansi::ToDisplay(bytes, reinterpret_cast<char16_t*>(shown.data()), breaks)));
    if (Holds(shown, breaks))
        return false;

    // Only the lines whose break differs from the most common one get a format of their own.
    std::array<std::size_t, 3> counts{};
    for (LineBreak b : breaks)
        ++counts[static_cast<std::size_t>(b)];
    defaultBreak_ = static_cast<LineBreak>(std::max_element(counts.begin(), counts.end()) - counts.begin());

    // Switch to wrapping anywhere before a long word is laid out, and back only once it is gone.
    const QTextOption::WrapMode wrap = WrapFor(HasLongWord(bytes.data(), bytes.size()));
    if (wrap == QTextOption::WrapAnywhere)
        setWordWrapMode(wrap);
    setPlainText(shown);
    setWordWrapMode(wrap);
    changedFrom_ = -1;
    if (counts[static_cast<std::size_t>(defaultBreak_)] == breaks.size())
        return true;

    // The breaks are part of the text just set, not an edit the user could undo.
    QTextDocument* doc = document();
    const bool undoable = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    const QTextBlockFormat plain = doc->firstBlock().blockFormat();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    LineBreak before = defaultBreak_;
    QTextBlock block = doc->firstBlock();
    for (LineBreak after : breaks) {
        if (before != defaultBreak_ || after != defaultBreak_) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(WithBreaks(plain, before, after));
        }
        before = after;
        block = block.next();
    }
    if (before != defaultBreak_) {
        cursor.setPosition(block.position());
        cursor.setBlockFormat(WithBreaks(plain, before, defaultBreak_));
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoable);
    doc->setModified(false);
    changedFrom_ = -1;
    return true;
}

void Memo::Clear() {
    clear();
    changedFrom_ = -1;
    setWordWrapMode(WrapFor(false));
    defaultBreak_ = LineBreak::CrLf;
}

void Memo::InsertLineBreak(QTextCursor& cursor, LineBreak kind) const {
    // The new block is the second half of the line: the break between the halves comes before it,
    // and the line's own break after it. MendBreaks gives the first half its new break.
    cursor.insertBlock(WithBreaks(cursor.blockFormat(), kind, BreakAfter(cursor.block())));
}

void Memo::PressEnter() {
    QTextCursor cursor = textCursor();
    // Both halves end as the line left after removing the selection does: with the break that
    // ends the selection's last line or, on the last line, which has no break of its own, with the
    // one above the selection's first line; so an LF or CR text stays so when edited. Read before
    // the removal, which may leave the joined line carrying another line's records.
    const QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    LineBreak kind = LineBreak::CrLf;
    if (last.next().isValid())
        kind = BreakBefore(last.next());
    else if (first.previous().isValid())
        kind = BreakBefore(first);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertLineBreak(cursor, kind);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::InsertPlain(QStringView text) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        LineBreak kind;
        const qsizetype from = i;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            kind = LineBreak::CrLf;
            ++i;
        } else if (text[i] == u'\r') {
            kind = LineBreak::Cr;
        } else if (text[i] == u'\n') {
            kind = LineBreak::Lf;
        } else {
            continue;
        }
        if (from > start)
            cursor.insertText(ToStorable(text.sliced(start, from - start)));
        InsertLineBreak(cursor, kind);
        start = i + 1;
    }
    if (text.size() > start)
        cursor.insertText(ToStorable(text.sliced(start)));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::keyPressEvent(QKeyEvent* e) {
    changedFrom_ = -1;
    // Undo and redo bring back the breaks as they were; everything else may join lines.
    const bool mend = !e->matches(QKeySequence::Undo) && !e->matches(QKeySequence::Redo);
    // A key that may remove a break runs as one edit block, so that the mending joins it and one
    // undo takes both back. Plain typing stays outside, where Qt merges typed characters.
    const QChar first = e->text().isEmpty() ? QChar() : e->text().front();
    const bool typing = (first == u'\t' || (first >= u' ' && first != QChar(0x7F))) && !textCursor().hasSelection();
    QTextCursor block(document());
    const bool grouped = mend && !typing && !isReadOnly();
    if (grouped)
        block.beginEditBlock();
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !isReadOnly()) {
        // Qt makes Shift+Enter a line separator and Ctrl+Enter a raw CR: every Enter is the same Enter.
        PressEnter();
        e->accept();
    } else if (!AllStorable(e->text())) {
        QKeyEvent storable(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                           e->nativeModifiers(), ToStorable(e->text()), e->isAutoRepeat(),
                           static_cast<quint16>(e->count()));
        QPlainTextEdit::keyPressEvent(&storable);
        e->setAccepted(storable.isAccepted());
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
    if (grouped)
        block.endEditBlock();
    const bool changed = changedFrom_ >= 0;
    if (mend)
        MendBreaks();
    // Qt would merge the next typed character into this step only when no break needed mending;
    // clearing the modified mark makes it a step of its own either way.
    if (grouped && changed)
        document()->setModified(false);
    changedFrom_ = -1;
}

void Memo::inputMethodEvent(QInputMethodEvent* e) {
    changedFrom_ = -1;
    QTextCursor block(document());
    block.beginEditBlock();
    if (!AllStorable(e->commitString())) {
        QInputMethodEvent storable(e->preeditString(), e->attributes());
        storable.setCommitString(ToStorable(e->commitString()), e->replacementStart(), e->replacementLength());
        QPlainTextEdit::inputMethodEvent(&storable);
        e->setAccepted(storable.isAccepted());
    } else {
        QPlainTextEdit::inputMethodEvent(e);
    }
    block.endEditBlock();
    MendBreaks();
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText() || isReadOnly())
        return;
    const QString text = source->text();
    if (HasLongWord(text.utf16(), static_cast<std::size_t>(text.size())))
        setWordWrapMode(WrapFor(true));
    changedFrom_ = -1;
    InsertPlain(text);
    MendBreaks();
}

void Memo::dropEvent(QDropEvent* e) {
    // Moving text by dragging inserts it and then removes it where it was.
    changedFrom_ = -1;
    QPlainTextEdit::dropEvent(e);
    MendBreaks();
}

void Memo::contextMenuEvent(QContextMenuEvent* e) {
    // Run the menu here, not as a popup, so that what its command changed is mended right after.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(e->pos()));
    changedFrom_ = -1;
    const QAction* chosen = menu->exec(e->globalPos());
    const bool undoOrRedo = chosen && (chosen->objectName() == QLatin1String("edit-undo") ||
                                       chosen->objectName() == QLatin1String("edit-redo"));
    if (chosen && !undoOrRedo)
        MendBreaks();
    changedFrom_ = -1;
}

QMimeData* Memo::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const QString selected = cursor.selectedText(); // a U+2029 for each break
    QString text;
    text.reserve(selected.size() + selected.count(QChar::ParagraphSeparator));
    QTextBlock block = document()->findBlock(cursor.selectionStart());
    for (QChar c : selected) {
        if (c == QChar::ParagraphSeparator) {
            block = block.next();
            const std::string_view bytes = ansi::BreakBytes(BreakBefore(block));
            text += QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size()));
        } else {
            text += c;
        }
    }
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}
