// Random edits applied both to a real Memo and to the window-free document model
// (document_model::Document), compared after every step; and after every step, the bytes shown
// afresh must be what the editor shows, soft breaks aside. Runs with short pieces put soft breaks
// in most lines, so edits meet them everywhere.

#include "document_model.h"
#include "memo.h"
#include "shown_text.h"
#include "test_main.h"
#include "widget_test.h"

#include <QApplication>
#include <QClipboard>
#include <QStringDecoder>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Steps per seed; the fixed seeds together make the whole run.
constexpr int kStepsPerSeed = 1250;
constexpr std::array<quint64, 4> kSeeds = {1, 20240521, 777, 0xA5D1C0};
constexpr std::size_t kLoggedSteps = 20;
// Past this many characters the next step starts a fresh short text, so layout stays cheap.
constexpr std::size_t kLongestText = 300;

// splitmix64: the same sequence on every platform and standard library, so a seed reproduces a run.
class Random {
public:
    explicit Random(quint64 seed) : state_(seed) {}
    quint64 Next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<quint64>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

private:
    quint64 state_;
};

using shown_text::LineBreak;
using shown_text::View;

QString ToQString(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string_view Utf16(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

std::string Utf8(QStringView s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString Escaped(std::string_view bytes) {
    QString out = QStringLiteral("\"");
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r')
            out += QStringLiteral("\\r");
        else if (b == '\n')
            out += QStringLiteral("\\n");
        else if (b == '\t')
            out += QStringLiteral("\\t");
        else if (b == '\\' || b == '"')
            out += QString(QLatin1Char('\\')) + QLatin1Char(ch);
        else if (b >= 0x20 && b < 0x7F)
            out += QLatin1Char(ch);
        else
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out + QLatin1Char('"');
}

QString Escaped(QStringView text) {
    QString out = QStringLiteral("u\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u >= 0x20 && u < 0x7F && u != u'\\' && u != u'"')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    return out + QLatin1Char('"');
}

// Characters to type or paste: accents and signs both views hold, characters only UTF-8 holds,
// Qt's special characters, and one from the placeholders' reserved block.
const std::array<QString, 24> kCharacters = {
    QStringLiteral("\u00E7"),     QStringLiteral("\u00E3"), QStringLiteral("\u00C9"),     QStringLiteral("\u20AC"),
    QStringLiteral("\u201C"),     QStringLiteral("\u2014"), QStringLiteral("\u0142"),     QStringLiteral("\u4E2D"),
    QStringLiteral("\U0001F600"), QStringLiteral("\u0416"), QStringLiteral("\U0001D11E"), QStringLiteral("\uFFFD"),
    QStringLiteral("\u2028"),     QStringLiteral("\u2029"), QStringLiteral("\u00A0"),     QStringLiteral("\u00AD"),
    QStringLiteral("\uFEFF"),     QStringLiteral("\uFFFC"), QStringLiteral("\uFDD0"),     QStringLiteral("\u0085"),
    QStringLiteral("\u0081"),     QString(QChar(0)),        QStringLiteral("\x1B"),       QStringLiteral("\U000F0041"),
};

// What a run reached, shown after it so a change that stops reaching a case gets noticed.
struct Counts {
    int joins = 0;        // Backspace or Delete that removed a line break
    int breakRanges = 0;  // selections holding a line break, removed or replaced
    int joinedTyping = 0; // typed characters Qt added to the undo step before
    int undoRedo = 0;     // undo or redo that changed the text
    int sameSetText = 0;  // SetText that changed nothing
    int refused = 0;      // typed or pasted texts refused for a character the view cannot hold
    int wholeSteps = 0;   // undo or redo of a whole-text change
    int seams = 0;        // edits on a text where a lone CR and a lone LF line were one keystroke apart
    int utf8Steps = 0;    // steps taken in the UTF-8 view
    int pieceEdges = 0;   // Backspace or Delete that stepped over a soft break
    int mended = 0;       // edits that removed an empty piece, split a long one or mended a seam
    int parted = 0;       // whole-text changes that went in a part at a time, the event loop running
    int cancelled = 0;    // whole-text changes cancelled part way
};

// Whether a lone CR line and a lone LF line stand one above the other with at most one
// character between their breaks, where one keystroke makes them meet.
bool HasCrLfSeam(const shown_text::Shown& shown) {
    std::size_t k = 0;
    std::size_t last = std::u16string::npos;
    for (std::size_t i = 0; i < shown.text.size(); ++i) {
        if (shown.text[i] != u'\n')
            continue;
        if (k > 0 && shown.breaks[k - 1] == LineBreak::Cr && shown.breaks[k] == LineBreak::Lf && i - last <= 2)
            return true;
        last = i;
        ++k;
    }
    return false;
}

struct Model {
    std::size_t bound = shown_text::kPieceBound;
    document_model::Document doc{bound};
    std::size_t anchor = 0;
    std::size_t position = 0;
    // Every undo step's document since the last whole-text change; current is the one shown. An
    // edit drops the steps after it.
    std::vector<document_model::Document> history;
    std::size_t current = 0;
    // The texts whole-text changes replaced, and those their undo replaced: the editor's own undo
    // steps reach back only to the last such change, and past it these come back as bytes.
    std::vector<std::string> wholeUndo;
    std::vector<std::string> wholeRedo;

    const std::u16string& Text() const { return doc.Shown().text; }
    std::size_t SelectionStart() const { return std::min(anchor, position); }
    std::size_t SelectionEnd() const { return std::max(anchor, position); }
    bool HasSelection() const { return anchor != position; }
    bool SelectsBreak() const { return Text().find(u'\n', SelectionStart()) < SelectionEnd(); }

    void Reset(std::string_view bytes) {
        doc = document_model::Document(bound);
        doc.Replace(bytes);
        anchor = position = 0;
        history = {doc};
        current = 0;
        wholeUndo.clear();
        wholeRedo.clear();
    }
    // A whole-text change to bytes.
    void Replace(std::string_view bytes) {
        wholeUndo.push_back(doc.Read());
        wholeRedo.clear();
        Show(bytes);
    }
    // The bytes shown afresh, the cursor at the start, the editor's own undo starting over.
    void Show(std::string_view bytes) {
        doc = document_model::Document(bound);
        doc.Replace(bytes);
        anchor = position = 0;
        history = {doc};
        current = 0;
    }
    void Moved(std::size_t to) { anchor = position = to; }
    void NewStep() {
        wholeRedo.clear();
        history.resize(current + 1);
        history.push_back(doc);
        ++current;
    }
    void JoinStep() { history[current] = doc; }
    // The selection's text as the clipboard gets it: the characters its bytes stand for.
    QString Clipboard() const {
        const std::u16string& text = Text();
        const auto first = static_cast<std::size_t>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(SelectionStart()), u'\n'));
        const std::u16string_view part =
            std::u16string_view(text).substr(SelectionStart(), SelectionEnd() - SelectionStart());
        const auto count = static_cast<std::size_t>(std::count(part.begin(), part.end(), u'\n'));
        const std::vector<LineBreak> breaks(doc.Shown().breaks.begin() + static_cast<std::ptrdiff_t>(first),
                                            doc.Shown().breaks.begin() + static_cast<std::ptrdiff_t>(first + count));
        const std::string bytes = shown_text::Bytes(doc.View(), part, breaks);
        if (doc.View() == View::Utf8)
            return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(
                QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        QString out;
        std::size_t k = 0;
        for (const char16_t c : part)
            out += c == u'\n' ? QString::fromLatin1(shown_text::BreakBytes(breaks[k++])) : QString(QChar(c));
        return out;
    }
};

// Drives one seeded run: chooses each step, sends it to the editor and to the model, compares.
class Run {
public:
    // parts: every whole-text change but the shortest goes in a part of a few bytes at a time. make
    // gives the editor, made with the settings given.
    Run(const std::function<Memo*(const Memo::Settings&)>& make, quint64 seed, std::size_t bound, bool parts)
        : seed_(seed), random_(seed) {
        model_.bound = bound;
        Memo::Settings settings{.pieceBound = bound};
        if (parts) {
            settings.largeFrom = 16;
            settings.partBytes = static_cast<std::size_t>(random_.Between(1, 12));
            settings.partsPerTurn = 2;
        }
        memo_ = make(settings);
    }

    const Counts& Reached() const { return counts_; }

    QString Summary() const {
        return QStringLiteral(
                   "seed %1: %2 line joins by Backspace/Delete, %3 selections across breaks replaced, "
                   "%4 typed characters joined to an undo step, %5 undo/redo changes, %6 SetText "
                   "without change, %7 edits beside a CR|LF seam, %8 steps in the UTF-8 view, %9 "
                   "Backspace/Delete over a soft break, %10 edits mended, %11 refused for a character the view cannot "
                   "hold, %12 undo/redo of a whole-text change, %13 whole-text changes in parts, %14 of them "
                   "cancelled")
            .arg(seed_)
            .arg(counts_.joins)
            .arg(counts_.breakRanges)
            .arg(counts_.joinedTyping)
            .arg(counts_.undoRedo)
            .arg(counts_.sameSetText)
            .arg(counts_.seams)
            .arg(counts_.utf8Steps)
            .arg(counts_.pieceEdges)
            .arg(counts_.mended)
            .arg(counts_.refused)
            .arg(counts_.wholeSteps)
            .arg(counts_.parted)
            .arg(counts_.cancelled);
    }

    // Returns what went wrong, or nothing.
    std::optional<QString> Start() {
        const std::string bytes = StartText();
        StartLog();
        Log(QStringLiteral("SetText(%1)").arg(Escaped(bytes)));
        memo_->SetText(bytes);
        WaitUntilIn();
        // The new editor's empty text is the one whole-text step back.
        model_.Reset({});
        if (!bytes.empty())
            model_.Replace(bytes);
        return Check();
    }

    std::optional<QString> Step(int step) {
        step_ = step;
        StartLog();
        cursorKnown_ = true;
        if (model_.doc.View() == View::Utf8)
            ++counts_.utf8Steps;
        const document_model::Document before = model_.doc;
        if (auto failure = Act())
            return failure;
        if (!(model_.doc == before) && HasCrLfSeam(before.Shown()))
            ++counts_.seams;
        if (!(model_.doc == before) && model_.doc.Mended())
            ++counts_.mended;
        return Check();
    }

    QString Report(const QString& failure) const {
        QString out = QStringLiteral("seed %1 (rerun with ARDIVO_MODEL_SEED=%1), step %2: %3\nlast steps:\n")
                          .arg(seed_)
                          .arg(step_)
                          .arg(failure);
        for (const auto& [step, line] : log_)
            out += QStringLiteral("  ") + line + QLatin1Char('\n');
        out += QStringLiteral("expected: %1\nactual:   %2").arg(Escaped(model_.doc.Read()), Escaped(memo_->Text()));
        return out;
    }

private:
    enum class Op {
        Type,
        Enter,
        Backspace,
        Delete,
        Select,
        Paste,
        PasteAgain,
        Copy,
        Cut,
        Undo,
        Redo,
        SetText,
        SetSame,
        SetTextCancelled
    };

    void Log(const QString& what) { log_.push_back({step_, QStringLiteral("    ") + what}); }

    void StartLog() {
        while (!log_.empty() && log_.front().first + static_cast<int>(kLoggedSteps) <= step_)
            log_.pop_front();
        log_.push_back({step_, QStringLiteral("#%1 on %2").arg(step_).arg(Escaped(model_.doc.Read()))});
    }

    Op Choose() {
        if (model_.Text().size() > kLongestText)
            return Op::SetText;
        static constexpr std::array<std::pair<Op, int>, 14> kWeights = {{
            {Op::Type, 16},
            {Op::Enter, 9},
            {Op::Backspace, 11},
            {Op::Delete, 11},
            {Op::Select, 6},
            {Op::Paste, 8},
            {Op::PasteAgain, 3},
            {Op::Copy, 4},
            {Op::Cut, 4},
            {Op::Undo, 9},
            {Op::Redo, 6},
            {Op::SetText, 2},
            {Op::SetSame, 1},
            {Op::SetTextCancelled, 1},
        }};
        int total = 0;
        for (const auto& [op, weight] : kWeights)
            total += weight;
        int pick = random_.Below(total);
        for (const auto& [op, weight] : kWeights) {
            if (pick < weight)
                return op;
            pick -= weight;
        }
        return Op::Type;
    }

    // A cursor or selection anywhere, often at either side of a line break (where Backspace and
    // Delete join lines) and sometimes at the ends of the text; never inside a surrogate pair.
    std::size_t RandomPosition() {
        const std::u16string& text = model_.Text();
        const std::size_t size = text.size();
        std::vector<std::size_t> breaks;
        for (std::size_t i = 0; i < size; ++i)
            if (text[i] == u'\n')
                breaks.push_back(i);
        const int kind = random_.Below(10);
        std::size_t at;
        if (kind < 4 && !breaks.empty()) {
            at = breaks[static_cast<std::size_t>(random_.Below(static_cast<int>(breaks.size())))];
            at = random_.Chance(50) ? at : at + 1;
        } else if (kind == 4) {
            at = random_.Chance(50) ? 0 : size;
        } else {
            at = static_cast<std::size_t>(random_.Below(static_cast<int>(size) + 1));
        }
        if (at > 0 && at < size && QChar::isLowSurrogate(text[at]))
            --at;
        return at;
    }

    void Place(bool selection) {
        model_.position = RandomPosition();
        model_.anchor = selection ? RandomPosition() : model_.position;
        QTextCursor cursor = memo_->textCursor();
        cursor.setPosition(static_cast<int>(model_.anchor));
        cursor.setPosition(static_cast<int>(model_.position), QTextCursor::KeepAnchor);
        memo_->setTextCursor(cursor);
        Log(QStringLiteral("place anchor %1, cursor %2").arg(model_.anchor).arg(model_.position));
    }

    void MaybePlace() {
        if (random_.Chance(60))
            Place(random_.Chance(25));
    }

    void PlaceSelection() {
        if (model_.Text().empty())
            return;
        for (int tries = 0; tries < 10 && !model_.HasSelection(); ++tries)
            Place(true);
    }

    // Undo steps. Qt joins a typed character, or a character removed by Backspace or Delete, to
    // the undo step before when it continues that step's edit both in the text and in Qt's
    // internal buffer; the buffer side cannot be followed from outside. Qt joins only while the
    // document is marked modified, so clearing the mark before a typing run, a Backspace or a
    // Delete starts a step of its own every time. Within a typing run the joins are modelled:
    // every character after the first joins the run's step; a first character that replaced a
    // selection is a step of its own (with the line breaks the editor mends after removing the
    // selection), and the characters after it make the next step. Enter, paste and cut are
    // always steps of their own.
    void StartNewUndoStep() { memo_->document()->setModified(false); }

    std::optional<QString> Act() {
        switch (Choose()) {
        case Op::Type:
            MaybePlace();
            TypeRun();
            break;
        case Op::Enter:
            MaybePlace();
            Enter();
            break;
        case Op::Backspace:
            MaybePlace();
            Erase(true);
            break;
        case Op::Delete:
            MaybePlace();
            Erase(false);
            break;
        case Op::Select:
            Place(random_.Chance(60));
            break;
        case Op::Paste:
            MaybePlace();
            clipboard_ = RandomPasteText();
            QApplication::clipboard()->setText(clipboard_);
            Paste();
            break;
        case Op::PasteAgain:
            MaybePlace();
            if (clipboard_.isEmpty()) {
                clipboard_ = RandomPasteText();
                QApplication::clipboard()->setText(clipboard_);
            }
            Paste();
            break;
        case Op::Copy:
        case Op::Cut:
            return CopyOrCut(random_.Chance(50));
        case Op::Undo:
            UndoRedo(true);
            break;
        case Op::Redo:
            UndoRedo(false);
            break;
        case Op::SetText:
            return SetText(random_.Chance(50) ? StartText() : RandomBytes(random_.Between(0, 60)));
        case Op::SetSame:
            return SetText(model_.doc.Read());
        case Op::SetTextCancelled:
            return SetTextCancelled(random_.Chance(50) ? StartText() : RandomBytes(random_.Between(0, 60)));
        }
        return std::nullopt;
    }

    QString RandomCharacter() {
        const int kind = random_.Below(20);
        if (kind < 10)
            return QChar(static_cast<char16_t>(random_.Between(0x20, 0x7E)));
        if (kind < 19)
            return random_.Pick(kCharacters);
        return QStringLiteral("\t");
    }

    void TypeRun() {
        const int count = random_.Between(1, 4);
        StartNewUndoStep();
        const bool replacesSelection = model_.HasSelection();
        int typed = 0;
        bool ownStep = false; // the character before was a step of its own
        for (int i = 0; i < count; ++i) {
            const QString text = RandomCharacter();
            const Qt::Key key = text == QLatin1String("\t") ? Qt::Key_Tab
                                : text[0].isLetter()        ? static_cast<Qt::Key>(text[0].toUpper().unicode())
                                                            : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, memo_, key, text, Qt::NoModifier);
            Log(QStringLiteral("type %1 at %2").arg(Escaped(Utf16(text))).arg(model_.SelectionStart()));
            // A key types when its text starts with TAB or a character from U+0020 on but DEL;
            // controls such as Esc and NUL come from keys that do not type.
            if (text[0] != u'\t' && (text[0] < u' ' || text[0] == QChar(0x7F)))
                continue;
            // A character the view cannot hold is refused: a beep, and nothing changes.
            if (shown_text::FirstRefused(model_.doc.View(), Utf16(text), false)) {
                ++counts_.refused;
                continue;
            }
            if (model_.SelectsBreak())
                ++counts_.breakRanges;
            model_.Moved(model_.doc.Type(model_.SelectionStart(), model_.SelectionEnd(), Utf16(text), false));
            // A character whose piece is split again is a step of its own too.
            const bool split = model_.doc.Mended();
            const bool first = typed++ == 0;
            if (first || ownStep || split) {
                model_.NewStep();
                ownStep = (first && replacesSelection) || split;
            } else {
                model_.JoinStep();
                ++counts_.joinedTyping;
            }
        }
    }

    void Enter() {
        static constexpr std::array<std::pair<Qt::Key, int>, 4> kEnters = {{
            {Qt::Key_Return, Qt::NoModifier},
            {Qt::Key_Return, Qt::ShiftModifier},
            {Qt::Key_Enter, Qt::KeypadModifier},
            {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
        }};
        const auto& [key, modifiers] = random_.Pick(kEnters);
        QTest::keyClick(memo_, key, Qt::KeyboardModifiers::fromInt(modifiers));
        Log(QStringLiteral("%1Enter at %2 over %3")
                .arg(modifiers & Qt::ShiftModifier ? QStringLiteral("Shift+") : QString())
                .arg(model_.SelectionStart())
                .arg(model_.SelectionEnd()));
        if (model_.SelectsBreak())
            ++counts_.breakRanges;
        model_.Moved(model_.doc.Enter(model_.SelectionStart(), model_.SelectionEnd()));
        model_.NewStep();
    }

    void Erase(bool backspace) {
        StartNewUndoStep();
        QTest::keyClick(memo_, backspace ? Qt::Key_Backspace : Qt::Key_Delete);
        Log(QStringLiteral("%1 at %2 over %3")
                .arg(backspace ? QStringLiteral("Backspace") : QStringLiteral("Delete"))
                .arg(model_.SelectionStart())
                .arg(model_.SelectionEnd()));
        const std::u16string& text = model_.Text();
        if (!model_.HasSelection()) {
            // At the edge of a piece the key takes the character beyond the soft break.
            if (backspace && model_.position > 0 && model_.doc.SoftAt(model_.position - 1)) {
                model_.Moved(model_.position - 1);
                ++counts_.pieceEdges;
            } else if (!backspace && model_.doc.SoftAt(model_.position)) {
                model_.Moved(model_.position + 1);
                ++counts_.pieceEdges;
            }
            // One character: a surrogate pair is one.
            const std::size_t p = model_.position;
            if (backspace && p > 0)
                model_.anchor =
                    p - (p >= 2 && QChar::isLowSurrogate(text[p - 1]) && QChar::isHighSurrogate(text[p - 2]) ? 2 : 1);
            else if (!backspace && p < text.size())
                model_.anchor =
                    p + (p + 1 < text.size() && QChar::isHighSurrogate(text[p]) && QChar::isLowSurrogate(text[p + 1])
                             ? 2
                             : 1);
            else
                return;
            if (model_.SelectsBreak())
                ++counts_.joins;
        } else if (model_.SelectsBreak()) {
            ++counts_.breakRanges;
        }
        model_.Moved(model_.doc.Erase(model_.SelectionStart(), model_.SelectionEnd()));
        model_.NewStep();
    }

    void Paste() {
        // A text holding a character the view cannot hold is refused with a box.
        const bool refused = shown_text::FirstRefused(model_.doc.View(), Utf16(clipboard_), true).has_value();
        if (refused)
            test_hooks::AnswerNextBox();
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        Log(QStringLiteral("paste %1 at %2 over %3%4")
                .arg(Escaped(Utf16(clipboard_)))
                .arg(model_.SelectionStart())
                .arg(model_.SelectionEnd())
                .arg(refused ? QStringLiteral(", refused") : QString()));
        if (refused) {
            ++counts_.refused;
            return;
        }
        if (model_.SelectsBreak())
            ++counts_.breakRanges;
        model_.Moved(model_.doc.Type(model_.SelectionStart(), model_.SelectionEnd(), Utf16(clipboard_), true));
        model_.NewStep();
    }

    std::optional<QString> CopyOrCut(bool cut) {
        PlaceSelection();
        if (!model_.HasSelection())
            return std::nullopt;
        QApplication::clipboard()->clear();
        QTest::keyClick(memo_, cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
        Log(QStringLiteral("%1 %2 to %3")
                .arg(cut ? QStringLiteral("cut") : QStringLiteral("copy"))
                .arg(model_.SelectionStart())
                .arg(model_.SelectionEnd()));
        const QString expected = model_.Clipboard();
        const QString copied = QApplication::clipboard()->text();
        if (copied != expected)
            return QStringLiteral("the clipboard holds %1, not %2")
                .arg(Escaped(Utf16(copied)), Escaped(Utf16(expected)));
        clipboard_ = copied;
        if (cut) {
            if (model_.SelectsBreak())
                ++counts_.breakRanges;
            model_.Moved(model_.doc.Erase(model_.SelectionStart(), model_.SelectionEnd()));
            model_.NewStep();
        }
        return std::nullopt;
    }

    void UndoRedo(bool undo) {
        const int times = random_.Between(1, 3);
        for (int i = 0; i < times; ++i) {
            if (undo) {
                QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
                WaitUntilIn();
                if (model_.current > 0) {
                    --model_.current;
                } else if (!model_.wholeUndo.empty()) {
                    model_.wholeRedo.push_back(model_.history[model_.current].Read());
                    model_.Show(model_.wholeUndo.back());
                    model_.wholeUndo.pop_back();
                    ++counts_.wholeSteps;
                }
            } else {
                if (random_.Chance(50))
                    QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                else
                    QTest::keyClick(memo_, Qt::Key_Y, Qt::ControlModifier);
                WaitUntilIn();
                if (model_.current + 1 < model_.history.size()) {
                    ++model_.current;
                } else if (!model_.wholeRedo.empty()) {
                    model_.wholeUndo.push_back(model_.history[model_.current].Read());
                    model_.Show(model_.wholeRedo.back());
                    model_.wholeRedo.pop_back();
                    ++counts_.wholeSteps;
                }
            }
            Log(undo ? QStringLiteral("undo") : QStringLiteral("redo"));
        }
        if (!(model_.doc == model_.history[model_.current]))
            ++counts_.undoRedo;
        model_.doc = model_.history[model_.current];
        // Where Qt leaves the cursor after undo is its own business: take it from the editor.
        const QTextCursor cursor = memo_->textCursor();
        model_.anchor = static_cast<std::size_t>(cursor.anchor());
        model_.position = static_cast<std::size_t>(cursor.position());
        cursorKnown_ = false;
    }

    // Whether SetText could only say that the text may change: a large text it replaces is read
    // first, busy meanwhile, and compared once read.
    bool MayChange(bool changed) const { return changed && memo_->Busy(); }

    // As the user would, with the event loop running, until a whole-text change is all in.
    void WaitUntilIn() {
        if (!memo_->Busy())
            return;
        ++counts_.parted;
        if (!WaitIdle(memo_, 60000))
            qFatal("the editor stayed busy");
    }

    // A whole-text change cancelled as soon as it starts: the text, the cursor and every undo step
    // stay as they were. One that is in at once (short, or the same text) cannot be cancelled.
    std::optional<QString> SetTextCancelled(const std::string& bytes) {
        Log(QStringLiteral("SetText(%1), then Cancel").arg(Escaped(bytes)));
        const bool changes = bytes != model_.doc.Read();
        const bool changed = memo_->SetText(bytes);
        if (changed != changes && !MayChange(changed))
            return QStringLiteral("SetText returned %1")
                .arg(changed ? QLatin1StringView("true") : QLatin1StringView("false"));
        // Part of the text in, after a turn of the event loop; a short one may be all in by then.
        if (memo_->Busy())
            QApplication::processEvents();
        if (memo_->Busy()) {
            memo_->Cancel();
            ++counts_.cancelled;
            return std::nullopt;
        }
        if (changes)
            model_.Replace(bytes);
        return std::nullopt;
    }

    std::optional<QString> SetText(const std::string& bytes) {
        Log(QStringLiteral("SetText(%1)").arg(Escaped(bytes)));
        const bool changes = bytes != model_.doc.Read();
        const bool changed = memo_->SetText(bytes);
        const bool mayChange = MayChange(changed);
        WaitUntilIn();
        if (changed != changes && !mayChange)
            return QStringLiteral("SetText returned %1")
                .arg(changed ? QLatin1StringView("true") : QLatin1StringView("false"));
        if (!changes)
            ++counts_.sameSetText;
        else
            model_.Replace(bytes); // one undo step, and the editor's own steps start over
        return std::nullopt;
    }

    std::string RandomBytes(int size) {
        std::string bytes;
        while (static_cast<int>(bytes.size()) < size) {
            const int kind = random_.Below(20);
            if (kind < 3)
                bytes += random_.Pick(std::array<std::string_view, 3>{"\r\n", "\n", "\r"});
            else if (kind < 4)
                bytes += '\0';
            else if (kind < 12)
                bytes += static_cast<char>(random_.Chance(15) ? ' ' : random_.Between('a', 'z'));
            else
                bytes += static_cast<char>(random_.Below(256));
        }
        return bytes;
    }

    // Short lines ended by all three kinds of break, in random proportions, often a lone CR line
    // and a lone LF line one above the other with at most one character between; in UTF-8 half
    // the time, else in Windows-1252.
    std::string StartText() {
        const bool utf8 = random_.Chance(50);
        std::string bytes;
        const int lines = random_.Between(1, 12);
        const std::array<int, 3> weights = {random_.Below(5), random_.Below(5), random_.Below(5)};
        for (int i = 0; i < lines; ++i) {
            if (random_.Chance(25)) {
                bytes += random_.Chance(50) ? "\rX\n" : "\r\n\n";
                bytes.back() = random_.Chance(70) ? '\n' : '\r';
                continue;
            }
            const int length = random_.Chance(25) ? 0 : random_.Between(1, 12);
            for (int j = 0; j < length; ++j) {
                if (!random_.Chance(15))
                    bytes += static_cast<char>(random_.Between('a', 'z'));
                else if (utf8)
                    bytes += Utf8(random_.Pick(kCharacters));
                else
                    bytes += static_cast<char>(random_.Between(0x80, 0xFF));
            }
            if (i + 1 == lines && random_.Chance(50))
                break;
            int pick = random_.Below(weights[0] + weights[1] + weights[2] + 1);
            bytes += pick < weights[0]                             ? "\r\n"
                     : pick < weights[0] + weights[1]              ? "\n"
                     : pick < weights[0] + weights[1] + weights[2] ? "\r"
                                                                   : "\r\n";
        }
        return bytes;
    }

    QString RandomPasteText() {
        QString text;
        const int pieces = random_.Between(1, 12);
        for (int i = 0; i < pieces; ++i) {
            const int kind = random_.Below(20);
            if (kind < 6)
                text += random_.Pick(
                    std::array<QString, 3>{QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")});
            else if (kind < 12)
                text += QChar(random_.Between(0x20, 0x7E));
            else
                text += random_.Pick(kCharacters);
        }
        return text;
    }

    std::optional<QString> Check() const {
        const std::string bytes = memo_->Text();
        if (bytes != model_.doc.Read())
            return QStringLiteral("Text() differs from the model");
        if (memo_->View() != model_.doc.View())
            return QStringLiteral("the editor is in the other view");

        QString held = memo_->document()->toRawText();
        held.replace(QChar::ParagraphSeparator, u'\n');
        if (held != ToQString(model_.Text()))
            return QStringLiteral("the editor shows %1, the model %2")
                .arg(Escaped(Utf16(held)), Escaped(model_.Text()));
        // What the editor shows is what the bytes show when opened afresh, soft breaks aside
        // (they follow the edits); and no piece is empty or longer than the regrowth limit.
        const shown_text::Shown fresh = document_model::Unsplit(shown_text::Show(memo_->View(), bytes));
        const shown_text::Shown unsplit = document_model::Unsplit(model_.doc.Shown());
        if (unsplit.text != fresh.text || unsplit.breaks != fresh.breaks)
            return QStringLiteral("the editor shows %1 without its soft breaks, its bytes shown afresh %2")
                .arg(Escaped(unsplit.text), Escaped(fresh.text));
        const std::vector<LineBreak>& breaks = model_.doc.Shown().breaks;
        std::size_t k = 0;
        for (QTextBlock b = memo_->document()->firstBlock(); b.isValid(); b = b.next(), ++k) {
            const bool soft =
                (k > 0 && breaks[k - 1] == LineBreak::Soft) || (k < breaks.size() && breaks[k] == LineBreak::Soft);
            if (soft && b.length() == 1)
                return QStringLiteral("an empty piece at %1").arg(b.position());
            if (static_cast<std::size_t>(b.length() - 1) > shown_text::kRegrowth * model_.bound)
                return QStringLiteral("a piece of %1 units at %2").arg(b.length() - 1).arg(b.position());
        }
        for (QChar c : held)
            if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return QStringLiteral("the editor holds %1").arg(Escaped(Utf16(held)));

        const QTextCursor cursor = memo_->textCursor();
        if (cursorKnown_ && (static_cast<std::size_t>(cursor.anchor()) != model_.anchor ||
                             static_cast<std::size_t>(cursor.position()) != model_.position))
            return QStringLiteral("the cursor is at %1 (anchor %2), the model's at %3 (anchor %4)")
                .arg(cursor.position())
                .arg(cursor.anchor())
                .arg(model_.position)
                .arg(model_.anchor);
        return std::nullopt;
    }

    Memo* memo_;
    quint64 seed_;
    Random random_;
    Model model_;
    QString clipboard_;
    std::deque<std::pair<int, QString>> log_; // step, line
    Counts counts_;
    int step_ = 0;
    bool cursorKnown_ = true;
};

} // namespace

class MemoModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MemoWindow> window_;
    Memo* memo_ = nullptr;

private slots:
    void init() {
        window_ = std::make_unique<MemoWindow>(false);
        memo_ = window_->memo();
        QVERIFY(window_->active());
    }

    void cleanup() {
        window_.reset();
        memo_ = nullptr;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void randomEdits_keepTheBytesOfTheModel_data() {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("bound");
        QTest::addColumn<bool>("parts");
        bool given = false;
        const quint64 seed = qEnvironmentVariable("ARDIVO_MODEL_SEED").toULongLong(&given, 0);
        // ctest runs the rows as shards, each in a process of its own ("2/4": the second row of every four).
        int shard = 0;
        int shards = 1;
        if (const QStringList parts = qEnvironmentVariable("ARDIVO_MODEL_SHARD").split(u'/'); parts.size() == 2) {
            shard = parts[0].toInt() - 1;
            shards = parts[1].toInt();
            QVERIFY2(shards >= 1 && shard >= 0 && shard < shards, "ARDIVO_MODEL_SHARD: I/N, 1 <= I <= N");
        }
        int row = 0;
        // Short pieces put soft breaks in most lines: pieces of 5 units split after a space in the
        // last one, of 8 in the last two.
        const std::array<int, 3> bounds = {static_cast<int>(shown_text::kPieceBound), 5, 8};
        // In parts: whole-text changes go in with the event loop running between them, some cancelled.
        for (bool parts : {false, true}) {
            for (quint64 s : kSeeds) {
                for (int bound : bounds) {
                    if (given && s != kSeeds.front())
                        break;
                    const quint64 runSeed = given ? seed : s;
                    if (row++ % shards != shard)
                        continue;
                    QTest::newRow(qPrintable(QStringLiteral("seed %1, pieces of %2%3")
                                                 .arg(runSeed)
                                                 .arg(bound)
                                                 .arg(parts ? QStringLiteral(", in parts") : QString())))
                        << runSeed << bound << parts;
                }
            }
        }
    }

    void randomEdits_keepTheBytesOfTheModel() {
        QFETCH(quint64, seed);
        QFETCH(int, bound);
        QFETCH(bool, parts);
        qInfo("seed %llu, pieces of %d%s", static_cast<unsigned long long>(seed), bound, parts ? ", in parts" : "");
        const auto make = [this](const Memo::Settings& settings) {
            window_.reset();
            window_ = std::make_unique<MemoWindow>(false, settings);
            memo_ = window_->memo();
            return memo_;
        };
        Run run(make, seed, static_cast<std::size_t>(bound), parts);
        QVERIFY(window_->active());
        if (auto failure = run.Start())
            QFAIL(qPrintable(run.Report(*failure)));
        for (int step = 1; step <= kStepsPerSeed; ++step) {
            if (auto failure = run.Step(step))
                QFAIL(qPrintable(run.Report(*failure)));
            // Let the editor lay out and paint, as it would between real key presses.
            QApplication::processEvents();
        }
        qInfo("%s", qPrintable(run.Summary()));
        // The run must reach the cases it exists for, or it checks them no more: the seams where a
        // lone CR and a lone LF meet, and in parts the whole-text changes that go in a part at a time,
        // some cancelled part way. The floors are well below what every seed reaches.
        const Counts& reached = run.Reached();
        QVERIFY2(reached.seams >= 5, qPrintable(run.Summary()));
        if (parts) {
            QVERIFY2(reached.parted >= 5, qPrintable(run.Summary()));
            QVERIFY2(reached.cancelled >= 1, qPrintable(run.Summary()));
        }
    }
};

WIDGET_TEST_MAIN(memo_model_test, MemoModelTest)
#include "memo_model_test.moc"
