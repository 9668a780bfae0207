#include "memo.h"

#include "wait_cursor.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>

using ansi::LineBreak;

namespace {

// Every block but the first carries, in its block format, the break that ends the line before it.
// Deleting a break joins two blocks and Qt keeps the first one's format, so the break that goes
// away is exactly the one deleted, and undo brings it back with the block.
constexpr int kBreakBefore = QTextFormat::UserProperty + 1;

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
}

LineBreak Memo::BreakBefore(const QTextBlock& block) const {
    const QVariant kind = block.blockFormat().property(kBreakBefore);
    if (!kind.isValid())
        return defaultBreak_;
    switch (kind.toInt()) {
    case static_cast<int>(LineBreak::Lf):
        return LineBreak::Lf;
    case static_cast<int>(LineBreak::Cr):
        return LineBreak::Cr;
    default:
        return LineBreak::CrLf;
    }
}

QTextBlockFormat Memo::WithBreak(QTextBlockFormat format, LineBreak kind) const {
    if (kind == defaultBreak_)
        format.clearProperty(kBreakBefore);
    else
        format.setProperty(kBreakBefore, static_cast<int>(kind));
    return format;
}

std::vector<LineBreak> Memo::Breaks() const {
    const QTextDocument* doc = document();
    const auto count = static_cast<std::size_t>(doc->blockCount() - 1);
    // Until some line gets a break of its own, no format carries one and every break is the default.
    const QList<QTextFormat> formats = doc->allFormats();
    if (std::none_of(formats.begin(), formats.end(), [](const QTextFormat& f) { return f.hasProperty(kBreakBefore); }))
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
    if (counts[static_cast<std::size_t>(defaultBreak_)] == breaks.size())
        return true;

    // The breaks are part of the text just set, not an edit the user could undo.
    QTextDocument* doc = document();
    const bool undoable = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    const QTextBlockFormat plain = doc->firstBlock().blockFormat();
    const std::array<QTextBlockFormat, 3> formats = {WithBreak(plain, LineBreak::CrLf), WithBreak(plain, LineBreak::Lf),
                                                     WithBreak(plain, LineBreak::Cr)};
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    QTextBlock block = doc->firstBlock().next();
    for (LineBreak b : breaks) {
        if (b != defaultBreak_) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(formats[static_cast<std::size_t>(b)]);
        }
        block = block.next();
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoable);
    doc->setModified(false);
    return true;
}

void Memo::Clear() {
    clear();
    setWordWrapMode(WrapFor(false));
    defaultBreak_ = LineBreak::CrLf;
}

void Memo::InsertLineBreak(QTextCursor& cursor, LineBreak kind) const {
    // The new block is the second half of the line, so it carries the break between the halves.
    cursor.insertBlock(WithBreak(cursor.blockFormat(), kind));
}

void Memo::PressEnter() {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Both halves end as the line did; the last line has no break of its own and takes the one
    // above it, so an LF or CR text stays so when edited.
    const QTextBlock block = cursor.block();
    LineBreak kind = LineBreak::CrLf;
    if (block.next().isValid())
        kind = BreakBefore(block.next());
    else if (block.previous().isValid())
        kind = BreakBefore(block);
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
    // Qt makes Shift+Enter a line separator and Ctrl+Enter a raw CR: every Enter is the same Enter.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !isReadOnly()) {
        PressEnter();
        e->accept();
        return;
    }
    if (!AllStorable(e->text())) {
        QKeyEvent storable(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                           e->nativeModifiers(), ToStorable(e->text()), e->isAutoRepeat(),
                           static_cast<quint16>(e->count()));
        QPlainTextEdit::keyPressEvent(&storable);
        e->setAccepted(storable.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void Memo::inputMethodEvent(QInputMethodEvent* e) {
    if (!AllStorable(e->commitString())) {
        QInputMethodEvent storable(e->preeditString(), e->attributes());
        storable.setCommitString(ToStorable(e->commitString()), e->replacementStart(), e->replacementLength());
        QPlainTextEdit::inputMethodEvent(&storable);
        e->setAccepted(storable.isAccepted());
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText() || isReadOnly())
        return;
    const QString text = source->text();
    if (HasLongWord(text.utf16(), static_cast<std::size_t>(text.size())))
        setWordWrapMode(WrapFor(true));
    InsertPlain(text);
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
