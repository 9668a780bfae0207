// Random edits applied both to a real Memo and to a plain model of its bytes, compared after every step.

#include "memo.h"
#include "widget_test.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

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

// Windows-1252 at 0x80..0x9F, written out here so the model does not lean on the code it checks.
// The five bytes the code page leaves undefined show as the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Shown(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

// The byte a character is stored as: its Windows-1252 byte, or '?'.
unsigned char Stored(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

// One display position of the editor: a byte shown as one character, or a line break, which is
// one position but one or two bytes. Positions are what QTextCursor counts.
enum : int { kCrLf = 256, kLf, kCr };
using Unit = int;
using Units = std::vector<Unit>;

bool IsBreak(Unit u) {
    return u >= kCrLf;
}

std::string_view BreakBytes(Unit u) {
    return u == kCrLf ? std::string_view("\r\n") : u == kLf ? std::string_view("\n") : std::string_view("\r");
}

std::string BytesOf(const Units& units, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (IsBreak(units[i]))
            out += BreakBytes(units[i]);
        else
            out += static_cast<char>(units[i]);
    }
    return out;
}

std::string BytesOf(const Units& units) {
    return BytesOf(units, 0, units.size());
}

// The byte offset of a display position: a CR LF before it counts two.
std::size_t ByteOffset(const Units& units, std::size_t position) {
    return BytesOf(units, 0, position).size();
}

Units FromBytes(std::string_view bytes) {
    Units units;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            units.push_back(kCrLf);
            ++i;
        } else if (b == '\r') {
            units.push_back(kCr);
        } else if (b == '\n') {
            units.push_back(kLf);
        } else {
            units.push_back(b);
        }
    }
    return units;
}

// What pasting text stores: each CR LF, LF and CR a break of that kind, each other character its
// byte or '?', a surrogate pair being one character.
Units FromPasted(QStringView text) {
    Units units;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            units.push_back(kCrLf);
            ++i;
        } else if (c == u'\r') {
            units.push_back(kCr);
        } else if (c == u'\n') {
            units.push_back(kLf);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            units.push_back('?');
            ++i;
        } else {
            units.push_back(Stored(c));
        }
    }
    return units;
}

// What copying puts on the clipboard: every byte as its character, every break as its own bytes.
QString ClipboardText(const Units& units, std::size_t from, std::size_t to) {
    QString out;
    for (std::size_t i = from; i < to; ++i) {
        if (IsBreak(units[i]))
            out += QLatin1StringView(BreakBytes(units[i]).data(), static_cast<qsizetype>(BreakBytes(units[i]).size()));
        else
            out += QChar(Shown(static_cast<unsigned char>(units[i])));
    }
    return out;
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

// Printable characters Windows-1252 holds beyond ASCII; the undefined bytes' controls and the
// soft hyphen are not typeable (Qt drops a typed character that is not printable).
std::vector<char16_t> TypeableHigh() {
    std::vector<char16_t> chars;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char16_t c = Shown(static_cast<unsigned char>(b));
        if (QChar(c).isPrint())
            chars.push_back(c);
    }
    return chars;
}

// Characters Windows-1252 cannot hold, stored as '?'. The separators and U+0080 would not even be
// typeable as they are; the editor turns them into '?' first.
const std::array<QString, 9> kForeign = {
    QStringLiteral("\u0142"), QStringLiteral("\u4E2D"),     QStringLiteral("\U0001F600"),
    QStringLiteral("\u2028"), QStringLiteral("\u2029"),     QStringLiteral("\u0080"),
    QStringLiteral("\u0416"), QStringLiteral("\U0001D11E"), QStringLiteral("\uFFFD"),
};

// What a run reached, shown after it so a change that stops reaching a case gets noticed.
struct Counts {
    int joins = 0;        // Backspace or Delete that removed a line break
    int breakRanges = 0;  // selections holding a line break, removed or replaced
    int joinedTyping = 0; // typed characters Qt added to the undo step before
    int undoRedo = 0;     // undo or redo that changed the text
    int sameSetText = 0;  // SetText that changed nothing
    int rereadBreaks = 0; // SetText of the same bytes that read a CR line and an LF line as one CR LF
};

struct Model {
    Units units;
    std::size_t anchor = 0;
    std::size_t position = 0;
    // Every undo step's text; current is the one shown. An edit drops the steps after it.
    std::vector<Units> history;
    std::size_t current = 0;

    std::size_t SelectionStart() const { return std::min(anchor, position); }
    std::size_t SelectionEnd() const { return std::max(anchor, position); }
    bool HasSelection() const { return anchor != position; }

    void Reset(Units text) {
        units = std::move(text);
        anchor = position = 0;
        history = {units};
        current = 0;
    }
    void RemoveSelection(Counts& counts) {
        const std::size_t start = SelectionStart();
        if (std::any_of(units.begin() + static_cast<std::ptrdiff_t>(start),
                        units.begin() + static_cast<std::ptrdiff_t>(SelectionEnd()), IsBreak))
            ++counts.breakRanges;
        units.erase(units.begin() + static_cast<std::ptrdiff_t>(start),
                    units.begin() + static_cast<std::ptrdiff_t>(SelectionEnd()));
        anchor = position = start;
    }
    void Insert(const Units& inserted, Counts& counts) {
        RemoveSelection(counts);
        units.insert(units.begin() + static_cast<std::ptrdiff_t>(position), inserted.begin(), inserted.end());
        position += inserted.size();
        anchor = position;
    }
    // The break Enter inserts at the cursor: the one ending its line, on the last line the one
    // above, CR LF when there is none.
    Unit EnterBreak() const {
        for (std::size_t i = position; i < units.size(); ++i)
            if (IsBreak(units[i]))
                return units[i];
        for (std::size_t i = position; i-- > 0;)
            if (IsBreak(units[i]))
                return units[i];
        return kCrLf;
    }
    void NewStep() {
        history.resize(current + 1);
        history.push_back(units);
        ++current;
    }
    void JoinStep() { history[current] = units; }
};

// Drives one seeded run: chooses each step, sends it to the editor and to the model, compares.
class Run {
public:
    Run(Memo* memo, quint64 seed) : memo_(memo), seed_(seed), random_(seed), high_(TypeableHigh()) {}

    QString Summary() const {
        return QStringLiteral("seed %1: %2 line joins by Backspace/Delete, %3 selections across breaks replaced, "
                              "%4 typed characters joined to an undo step, %5 undo/redo changes, %6 SetText "
                              "without change, %7 CR and LF lines read back as CR LF")
            .arg(seed_)
            .arg(counts_.joins)
            .arg(counts_.breakRanges)
            .arg(counts_.joinedTyping)
            .arg(counts_.undoRedo)
            .arg(counts_.sameSetText)
            .arg(counts_.rereadBreaks);
    }

    // Returns what went wrong, or nothing.
    std::optional<QString> Start() {
        const std::string bytes = StartText();
        StartLog();
        Log(QStringLiteral("SetText(%1)").arg(Escaped(bytes)));
        memo_->SetText(bytes);
        model_.Reset(FromBytes(bytes));
        return Check();
    }

    std::optional<QString> Step(int step) {
        step_ = step;
        StartLog();
        cursorKnown_ = true;
        if (auto failure = Act())
            return failure;
        return Check();
    }

    QString Report(const QString& failure) const {
        QString out = QStringLiteral("seed %1 (rerun with ARDIVO_MODEL_SEED=%1), step %2: %3\nlast steps:\n")
                          .arg(seed_)
                          .arg(step_)
                          .arg(failure);
        for (const auto& [step, line] : log_)
            out += QStringLiteral("  ") + line + QLatin1Char('\n');
        out += QStringLiteral("expected: %1\nactual:   %2").arg(Escaped(BytesOf(model_.units)), Escaped(memo_->Text()));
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
        SetSame
    };

    void Log(const QString& what) { log_.push_back({step_, QStringLiteral("    ") + what}); }

    void StartLog() {
        while (!log_.empty() && log_.front().first + static_cast<int>(kLoggedSteps) <= step_)
            log_.pop_front();
        log_.push_back({step_, QStringLiteral("#%1 on %2").arg(step_).arg(Escaped(BytesOf(model_.units)))});
    }

    QString Where(std::size_t position) const {
        return QStringLiteral("%1 (byte %2)").arg(position).arg(ByteOffset(model_.units, position));
    }

    Op Choose() {
        if (model_.units.size() > kLongestText)
            return Op::SetText;
        static constexpr std::array<std::pair<Op, int>, 13> kWeights = {{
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
    // Delete join lines) and sometimes at the ends of the text.
    std::size_t RandomPosition() {
        const std::size_t size = model_.units.size();
        std::vector<std::size_t> breaks;
        for (std::size_t i = 0; i < size; ++i)
            if (IsBreak(model_.units[i]))
                breaks.push_back(i);
        const int kind = random_.Below(10);
        if (kind < 4 && !breaks.empty()) {
            const std::size_t at = breaks[static_cast<std::size_t>(random_.Below(static_cast<int>(breaks.size())))];
            return random_.Chance(50) ? at : at + 1;
        }
        if (kind == 4)
            return random_.Chance(50) ? 0 : size;
        return static_cast<std::size_t>(random_.Below(static_cast<int>(size) + 1));
    }

    void Place(bool selection) {
        model_.position = RandomPosition();
        model_.anchor = selection ? RandomPosition() : model_.position;
        QTextCursor cursor = memo_->textCursor();
        cursor.setPosition(static_cast<int>(model_.anchor));
        cursor.setPosition(static_cast<int>(model_.position), QTextCursor::KeepAnchor);
        memo_->setTextCursor(cursor);
        Log(QStringLiteral("place anchor %1, cursor %2").arg(Where(model_.anchor), Where(model_.position)));
    }

    void MaybePlace() {
        if (random_.Chance(60))
            Place(random_.Chance(25));
    }

    void PlaceSelection() {
        if (model_.units.empty())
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
            return SetText(RandomBytes(random_.Between(0, 60)));
        case Op::SetSame:
            return SetText(BytesOf(model_.units));
        }
        return std::nullopt;
    }

    void TypeRun() {
        const int count = random_.Between(1, 4);
        StartNewUndoStep();
        const bool replacesSelection = model_.HasSelection();
        for (int i = 0; i < count; ++i) {
            QString text;
            Unit stored;
            const int kind = random_.Below(20);
            if (kind < 10) {
                const auto c = static_cast<char16_t>(random_.Between(0x20, 0x7E));
                text = QChar(c);
                stored = c;
            } else if (kind < 15) {
                const char16_t c = high_[static_cast<std::size_t>(random_.Below(static_cast<int>(high_.size())))];
                text = QChar(c);
                stored = Stored(c);
            } else if (kind < 19) {
                text = random_.Pick(kForeign);
                stored = '?';
            } else {
                text = QStringLiteral("\t");
                stored = '\t';
            }
            const Qt::Key key = stored == '\t' ? Qt::Key_Tab : static_cast<Qt::Key>(text[0].toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, memo_, key, text, Qt::NoModifier);
            Log(QStringLiteral("type %1 at %2").arg(Escaped(text), Where(model_.SelectionStart())));
            model_.Insert({stored}, counts_);
            if (i == 0 || (i == 1 && replacesSelection)) {
                model_.NewStep();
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
                .arg(modifiers & Qt::ShiftModifier ? QStringLiteral("Shift+") : QString(),
                     Where(model_.SelectionStart()), Where(model_.SelectionEnd())));
        model_.RemoveSelection(counts_);
        model_.Insert({model_.EnterBreak()}, counts_);
        model_.NewStep();
    }

    void Erase(bool backspace) {
        StartNewUndoStep();
        QTest::keyClick(memo_, backspace ? Qt::Key_Backspace : Qt::Key_Delete);
        Log(QStringLiteral("%1 at %2 over %3")
                .arg(backspace ? QStringLiteral("Backspace") : QStringLiteral("Delete"), Where(model_.SelectionStart()),
                     Where(model_.SelectionEnd())));
        if (!model_.HasSelection()) {
            if (backspace && model_.position > 0)
                model_.anchor = model_.position - 1;
            else if (!backspace && model_.position < model_.units.size())
                model_.anchor = model_.position + 1;
            else
                return;
            if (IsBreak(model_.units[model_.SelectionStart()]))
                ++counts_.joins;
            model_.RemoveSelection(counts_);
            model_.NewStep();
            return;
        }
        model_.RemoveSelection(counts_);
        model_.NewStep();
    }

    void Paste() {
        QTest::keyClick(memo_, Qt::Key_V, Qt::ControlModifier);
        Log(QStringLiteral("paste %1 at %2 over %3")
                .arg(Escaped(clipboard_), Where(model_.SelectionStart()), Where(model_.SelectionEnd())));
        model_.Insert(FromPasted(clipboard_), counts_);
        model_.NewStep();
    }

    std::optional<QString> CopyOrCut(bool cut) {
        PlaceSelection();
        if (!model_.HasSelection())
            return std::nullopt;
        QApplication::clipboard()->clear();
        QTest::keyClick(memo_, cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
        Log(QStringLiteral("%1 %2 to %3")
                .arg(cut ? QStringLiteral("cut") : QStringLiteral("copy"), Where(model_.SelectionStart()),
                     Where(model_.SelectionEnd())));
        const QString expected = ClipboardText(model_.units, model_.SelectionStart(), model_.SelectionEnd());
        const QString copied = QApplication::clipboard()->text();
        if (copied != expected)
            return QStringLiteral("the clipboard holds %1, not %2").arg(Escaped(copied), Escaped(expected));
        clipboard_ = copied;
        if (cut) {
            model_.RemoveSelection(counts_);
            model_.NewStep();
        }
        return std::nullopt;
    }

    void UndoRedo(bool undo) {
        const int times = random_.Between(1, 3);
        for (int i = 0; i < times; ++i) {
            if (undo) {
                QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier);
                if (model_.current > 0)
                    --model_.current;
            } else {
                if (random_.Chance(50))
                    QTest::keyClick(memo_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                else
                    QTest::keyClick(memo_, Qt::Key_Y, Qt::ControlModifier);
                if (model_.current + 1 < model_.history.size())
                    ++model_.current;
            }
            Log(undo ? QStringLiteral("undo") : QStringLiteral("redo"));
        }
        if (model_.units != model_.history[model_.current])
            ++counts_.undoRedo;
        model_.units = model_.history[model_.current];
        // Where Qt leaves the cursor after undo is its own business: take it from the editor.
        const QTextCursor cursor = memo_->textCursor();
        model_.anchor = static_cast<std::size_t>(cursor.anchor());
        model_.position = static_cast<std::size_t>(cursor.position());
        cursorKnown_ = false;
    }

    std::optional<QString> SetText(const std::string& bytes) {
        Log(QStringLiteral("SetText(%1)").arg(Escaped(bytes)));
        const Units units = FromBytes(bytes);
        const bool changes = units != model_.units;
        const bool changed = memo_->SetText(bytes);
        if (changed != changes)
            return QStringLiteral("SetText returned %1")
                .arg(changed ? QLatin1StringView("true") : QLatin1StringView("false"));
        if (!changed)
            ++counts_.sameSetText;
        else if (bytes == BytesOf(model_.units))
            ++counts_.rereadBreaks;
        if (changed)
            model_.Reset(units); // a new text starts a new undo history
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

    // Short lines ended by all three kinds of break, in random proportions.
    std::string StartText() {
        std::string bytes;
        const int lines = random_.Between(1, 12);
        const std::array<int, 3> weights = {random_.Below(5), random_.Below(5), random_.Below(5)};
        for (int i = 0; i < lines; ++i) {
            const int length = random_.Chance(25) ? 0 : random_.Between(1, 12);
            for (int j = 0; j < length; ++j)
                bytes +=
                    static_cast<char>(random_.Chance(10) ? random_.Between(0x80, 0xFF) : random_.Between('a', 'z'));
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
        static const std::array<QString, 9> kOthers = {
            QString(QChar(0)),        QStringLiteral("\t"),     QStringLiteral("\u00AD"),
            QStringLiteral("\u00A0"), QStringLiteral("\u0081"), QStringLiteral("\u009D"),
            QStringLiteral("\u0085"), QStringLiteral("\u20AC"), QStringLiteral("\u00E7"),
        };
        QString text;
        const int pieces = random_.Between(1, 12);
        for (int i = 0; i < pieces; ++i) {
            const int kind = random_.Below(20);
            if (kind < 5)
                text += random_.Pick(
                    std::array<QString, 3>{QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")});
            else if (kind < 11)
                text += QChar(random_.Between(0x20, 0x7E));
            else if (kind < 14)
                text += QChar(high_[static_cast<std::size_t>(random_.Below(static_cast<int>(high_.size())))]);
            else if (kind < 17)
                text += random_.Pick(kForeign);
            else
                text += random_.Pick(kOthers);
        }
        return text;
    }

    std::optional<QString> Check() const {
        if (memo_->Text() != BytesOf(model_.units))
            return QStringLiteral("Text() differs from the model");

        // Each line as the model has it, and no character inside a line that Qt would take for a break.
        const QTextDocument* doc = memo_->document();
        QTextBlock block = doc->firstBlock();
        QString line;
        int number = 0;
        const auto checkLine = [&]() -> std::optional<QString> {
            if (!block.isValid())
                return QStringLiteral("the editor has fewer lines than the model");
            const QString held = block.text();
            for (QChar c : held)
                if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                    return QStringLiteral("line %1 holds %2").arg(number).arg(Escaped(held));
            if (held != line)
                return QStringLiteral("line %1 shows %2, the model %3").arg(number).arg(Escaped(held), Escaped(line));
            block = block.next();
            line.clear();
            ++number;
            return std::nullopt;
        };
        for (Unit u : model_.units) {
            if (!IsBreak(u)) {
                line += QChar(Shown(static_cast<unsigned char>(u)));
            } else if (auto failure = checkLine()) {
                return failure;
            }
        }
        if (auto failure = checkLine())
            return failure;
        if (block.isValid())
            return QStringLiteral("the editor has more lines than the model");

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
    std::vector<char16_t> high_;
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
        bool given = false;
        const quint64 seed = qEnvironmentVariable("ARDIVO_MODEL_SEED").toULongLong(&given, 0);
        if (given) {
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
            return;
        }
        for (quint64 s : kSeeds)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s;
    }

    void randomEdits_keepTheBytesOfTheModel() {
        QFETCH(quint64, seed);
        qInfo("seed %llu", static_cast<unsigned long long>(seed));
        Run run(memo_, seed);
        if (auto failure = run.Start())
            QFAIL(qPrintable(run.Report(*failure)));
        for (int step = 1; step <= kStepsPerSeed; ++step) {
            if (auto failure = run.Step(step))
                QFAIL(qPrintable(run.Report(*failure)));
            // Let the editor lay out and paint, as it would between real key presses.
            QApplication::processEvents();
        }
        qInfo("%s", qPrintable(run.Summary()));
    }
};

QTEST_MAIN(MemoModelTest)
#include "memo_model_test.moc"
