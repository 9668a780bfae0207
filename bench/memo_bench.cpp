// The editor's SetText and Text on a 32 MiB text, each beside a plain QPlainTextEdit doing the same
// with the text already in Qt's form: keeping every byte and break should cost little more. And
// choosing the view of a 64 MiB UTF-8 text beside opening it (loading the file and setting the
// editor's text, the choice included) and beside loading the file alone. And, for the length of
// the pieces a long line shows in, what a keystroke, a caret blink and opening cost in an 8 MiB
// encoded text (one line, any byte), beside 8 MiB of ordinary lines.
#include "memo.h"
#include "sample_text.h"

#include "shown_text.h"
#include "text_files.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kTextSize = std::size_t{32} << 20;

// Windows-1252 text with CR LF, lone CR or mixed breaks; or UTF-8 text with CR LF breaks.
enum class Breaks { CrLf, Cr, Mixed, Utf8CrLf };

struct Texts {
    std::array<std::string, 2> bytes; // differ in their first byte, so each SetText changes the text
    std::array<QString, 2> shown;     // the same as a QPlainTextEdit holds them, with '\n' breaks
};

// Portuguese-like lines of 60 to 80 bytes, some with accented letters.
std::string MakeText(Breaks breaks) {
    switch (breaks) {
    case Breaks::CrLf:
        return sample_text::Lines(kTextSize);
    case Breaks::Cr:
        return sample_text::Lines(kTextSize, sample_text::Breaks::Cr);
    case Breaks::Mixed:
        return sample_text::Lines(kTextSize, sample_text::Breaks::Mixed);
    case Breaks::Utf8CrLf:
        break;
    }
    const shown_text::Shown shown = shown_text::Show(shown_text::View::Windows1252, sample_text::Lines(kTextSize));
    std::string text = shown_text::Bytes(shown_text::View::Utf8, shown.text, shown.breaks);
    // Cut at a character's start, so that the text stays UTF-8.
    std::size_t size = kTextSize;
    while ((static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    text.resize(size);
    return text;
}

const Texts& TextsFor(Breaks breaks) {
    static std::map<Breaks, Texts> cache;
    auto it = cache.find(breaks);
    if (it != cache.end())
        return it->second;
    Texts t;
    t.bytes[0] = MakeText(breaks);
    t.bytes[1] = t.bytes[0];
    t.bytes[1][0] = 'X';
    for (std::size_t i = 0; i < 2; ++i) {
        const shown_text::Shown d = shown_text::Show(t.bytes[i]);
        t.shown[i] = QString::fromUtf16(d.text.data(), static_cast<qsizetype>(d.text.size()));
    }
    return cache.emplace(breaks, std::move(t)).first->second;
}

template <typename Editor> void Show(Editor& editor) {
    editor.resize(400, 300);
    editor.show();
    QApplication::processEvents();
}

// Lets the editor paint between rounds, as it would for a user, outside the timing.
void Settle(benchmark::State& state) {
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
}

void BM_MemoSetText(benchmark::State& state, Breaks breaks) {
    const Texts& texts = TextsFor(breaks);
    Memo memo;
    Show(memo);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(memo.SetText(texts.bytes[i++ % 2]));
        Settle(state);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}

void BM_PlainSetPlainText(benchmark::State& state, Breaks breaks) {
    const Texts& texts = TextsFor(breaks);
    QPlainTextEdit edit;
    Show(edit);
    std::size_t i = 0;
    for (auto _ : state) {
        edit.setPlainText(texts.shown[i++ % 2]);
        Settle(state);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}

void BM_MemoText(benchmark::State& state, Breaks breaks) {
    const Texts& texts = TextsFor(breaks);
    Memo memo;
    Show(memo);
    memo.SetText(texts.bytes[0]);
    for (auto _ : state) {
        const std::string text = memo.Text();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}

void BM_PlainToPlainText(benchmark::State& state, Breaks breaks) {
    const Texts& texts = TextsFor(breaks);
    QPlainTextEdit edit;
    Show(edit);
    edit.setPlainText(texts.shown[0]);
    for (auto _ : state) {
        const QString text = edit.toPlainText();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}

constexpr std::size_t kSize = std::size_t{64} << 20;

class ViewFolder {
public:
    ViewFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ardivo-view-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
        // Lines of Portuguese words, about one letter in twenty accented, CR LF breaks.
        constexpr std::string_view kWords[] = {"de",
                                               "n\xC3\xA3o",
                                               "a\xC3\xA7\xC3\xA3o",
                                               "voc\xC3\xAA",
                                               "texto",
                                               "senha",
                                               "cora\xC3\xA7\xC3\xA3o",
                                               "p\xC3\xA1gina",
                                               "arquivo",
                                               "para",
                                               "uma",
                                               "com"};
        std::uint32_t x = 7;
        std::size_t line = 0;
        while (text_.size() < kSize) {
            x = x * 1103515245u + 12345u;
            text_ += kWords[(x >> 16) % std::size(kWords)];
            text_ += ++line % 10 == 0 ? "\r\n" : " ";
        }
        while ((static_cast<unsigned char>(text_[kSize]) & 0xC0) == 0x80)
            text_.pop_back();
        text_.resize(std::min(text_.size(), kSize));
        text_files::SaveFile(File(), text_);
    }
    ~ViewFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ViewFolder(const ViewFolder&) = delete;
    ViewFolder& operator=(const ViewFolder&) = delete;

    std::string File() const { return path_ + "/utf8.txt"; }
    const std::string& Text() const { return text_; }

private:
    std::string path_;
    std::string text_;
};

ViewFolder& Folder() {
    static ViewFolder folder;
    return folder;
}

void BM_LoadFile64(benchmark::State& state) {
    const std::string file = Folder().File();
    for (auto _ : state) {
        const std::string bytes = text_files::LoadFile(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Folder().Text().size()));
}

void BM_ChooseView64(benchmark::State& state) {
    const std::string& text = Folder().Text();
    if (shown_text::ChooseView(text) != shown_text::View::Utf8)
        state.SkipWithError("the text is not UTF-8");
    for (auto _ : state)
        benchmark::DoNotOptimize(shown_text::ChooseView(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_MemoOpen64(benchmark::State& state) {
    const std::string file = Folder().File();
    Memo memo;
    Show(memo);
    for (auto _ : state) {
        benchmark::DoNotOptimize(memo.SetText(text_files::LoadFile(file)));
        // The next round's text must differ, or SetText would find it unchanged.
        state.PauseTiming();
        memo.Clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Folder().Text().size()));
}

// ---- Pieces of a long line ----

constexpr std::size_t kPieceTextSize = std::size_t{8} << 20;

// Two 8 MiB texts differing in their first byte, so that each SetText changes the text: the first
// 8 MiB of ordinary CR LF lines, or those lines encoded with password 77 (each byte shifted by 77:
// no breaks left, and spaces only where a rare byte was).
const std::array<std::string, 2>& PieceTexts(bool encoded) {
    static std::map<bool, std::array<std::string, 2>> cache;
    auto it = cache.find(encoded);
    if (it != cache.end())
        return it->second;
    std::string text = TextsFor(Breaks::CrLf).bytes[0].substr(0, kPieceTextSize);
    if (encoded)
        for (char& c : text)
            c = static_cast<char>(static_cast<unsigned char>(c) + 77);
    std::array<std::string, 2> texts{text, text};
    texts[1][0] = static_cast<char>(texts[1][0] ^ 1);
    return cache.emplace(encoded, std::move(texts)).first->second;
}

// state.range(0) is the piece bound; 0 stands for 8 MiB of ordinary lines at the real bound.
Memo::Settings PieceSettings(const benchmark::State& state) {
    const bool lines = state.range(0) == 0;
    return {.pieceBound = lines ? shown_text::kPieceBound : static_cast<std::size_t>(state.range(0))};
}

void ShowPieces(benchmark::State& state, Memo& memo) {
    const bool lines = state.range(0) == 0;
    Show(memo);
    memo.SetText(PieceTexts(!lines)[0]);
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(memo.document()->characterCount() / 2);
    memo.setTextCursor(cursor);
    memo.centerCursor();
    QApplication::processEvents();
}

// Opening: the text set, laid out where it shows and painted.
void BM_PieceOpen(benchmark::State& state) {
    const auto& texts = PieceTexts(state.range(0) != 0);
    Memo memo(nullptr, PieceSettings(state));
    ShowPieces(state, memo);
    std::size_t i = 1;
    for (auto _ : state) {
        memo.SetText(texts[i++ % 2]);
        QApplication::processEvents();
        memo.viewport()->repaint();
    }
}

// One keystroke in the middle of the text, handled and painted: typing a letter and Backspace in
// turn, so the text keeps its size.
void BM_PieceKeystroke(benchmark::State& state) {
    Memo memo(nullptr, PieceSettings(state));
    ShowPieces(state, memo);
    bool type = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("a") : QString());
        QApplication::sendEvent(&memo, &press);
        memo.viewport()->repaint();
        type = !type;
    }
}

// A caret blink: the caret's rectangle painted again.
void BM_PieceCaretBlink(benchmark::State& state) {
    Memo memo(nullptr, PieceSettings(state));
    ShowPieces(state, memo);
    for (auto _ : state)
        memo.viewport()->repaint(memo.cursorRect().adjusted(-2, -2, 2, 2));
}

void PieceBounds(benchmark::internal::Benchmark* b) {
    b->Arg(0);
    for (int bound : {1024, 2048, 4096, 8192, 16384, 32768})
        b->Arg(bound);
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_PieceKeystroke)->Apply(PieceBounds);
BENCHMARK(BM_PieceCaretBlink)->Apply(PieceBounds);
BENCHMARK(BM_PieceOpen)->Apply(PieceBounds);

constexpr double kMinSeconds = 3.0;

BENCHMARK_CAPTURE(BM_MemoSetText, crlf, Breaks::CrLf)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_PlainSetPlainText, crlf, Breaks::CrLf)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_MemoText, crlf, Breaks::CrLf)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_PlainToPlainText, crlf, Breaks::CrLf)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_MemoSetText, utf8_crlf, Breaks::Utf8CrLf)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_PlainSetPlainText, utf8_crlf, Breaks::Utf8CrLf)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_MemoText, utf8_crlf, Breaks::Utf8CrLf)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_PlainToPlainText, utf8_crlf, Breaks::Utf8CrLf)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_MemoSetText, cr, Breaks::Cr)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_MemoText, cr, Breaks::Cr)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_MemoSetText, mixed, Breaks::Mixed)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK_CAPTURE(BM_MemoText, mixed, Breaks::Mixed)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);

BENCHMARK(BM_MemoOpen64)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK(BM_LoadFile64)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);
BENCHMARK(BM_ChooseView64)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);

} // namespace

int main(int argc, char** argv) {
    // The editors need a GUI platform but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
