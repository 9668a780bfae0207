// Big texts through the real windows, offscreen, each beside the ordinary case it should cost no more
// than: encoding or decoding 32 MiB in the dialog and showing it, against opening a file of that
// size; opening 8 MiB of encoded text, against 8 MiB of lines; a keystroke in the middle of 8 MiB and
// select-all, each handled and painted; and the CPU the program uses while it only shows a text.
// An encoded text has no line breaks left, which is what makes it the hard case for the editor.
// Every step counts only once the editor is painted. The slow cases take seconds per iteration, so
// they run once or until a short minimum time.
#include "big_texts.h"
#include "sample_text.h"

#include "fCode.h"
#include "fVarnel.h"
#include "forms.h"

#include "shift_cipher.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using big_texts::MiB;
using Acao = TfCodificador::Acao;

enum class Kind { Lines, Encoded };

const std::string& TextOf(Kind kind, std::int64_t mib) {
    static std::map<std::pair<Kind, std::int64_t>, std::string> texts;
    auto it = texts.find({kind, mib});
    if (it == texts.end()) {
        std::string text = sample_text::Lines(MiB(mib));
        if (kind == Kind::Encoded)
            text = CodificarTexto(text, big_texts::kSenha);
        it = texts.emplace(std::pair{kind, mib}, std::move(text)).first;
    }
    return it->second;
}

const std::string& FileOf(Kind kind, std::int64_t mib) {
    static const big_texts::Folder folder;
    static std::map<std::pair<Kind, std::int64_t>, std::string> files;
    auto it = files.find({kind, mib});
    if (it == files.end()) {
        const std::string name = (kind == Kind::Lines ? "lines-" : "encoded-") + std::to_string(mib) + ".txt";
        it = files.emplace(std::pair{kind, mib}, folder.Write(name, TextOf(kind, mib))).first;
    }
    return it->second;
}

Memo& Editor() {
    return *frmArdivo->txtTexto;
}

// The text the editor is known to hold exactly, so that a measure can skip setting it again.
const std::string* held = nullptr;

void Hold(const std::string& text) {
    if (held != &text) {
        Editor().SetText(text);
        held = &text;
    }
    big_texts::Paint();
}

// After an action: no box showed and the editor holds exactly text. Otherwise the measure is
// reported as failed, since it timed something else.
bool Holds(benchmark::State& state, const std::string& text, const std::optional<QString>& box) {
    held = nullptr;
    if (box) {
        state.SkipWithError(("a box showed: " + box->toStdString()).c_str());
        return false;
    }
    if (Editor().Text() != text) {
        state.SkipWithError("the editor does not hold the expected text");
        return false;
    }
    held = &text;
    return true;
}

void SetBytes(benchmark::State& state, std::int64_t mib) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(MiB(mib)));
}

// The main window active and its editor focused, as for a user typing.
bool FocusEditor() {
    fCodificador->hide();
    frmArdivo->activateWindow();
    QApplication::processEvents();
    Editor().setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    return QApplication::focusWidget() == &Editor();
}

void SendKey(QWidget& to, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&to, &release);
}

// Opening a file through the Open command into an empty editor.
void BM_Open(benchmark::State& state, Kind kind) {
    const std::int64_t mib = state.range(0);
    const std::string& text = TextOf(kind, mib);
    const std::string& file = FileOf(kind, mib);
    for (auto _ : state) {
        state.PauseTiming();
        Editor().Clear();
        held = nullptr;
        big_texts::Paint();
        state.ResumeTiming();
        const std::optional<QString> box = big_texts::Open(file);
        state.PauseTiming();
        const bool ok = Holds(state, text, box);
        state.ResumeTiming();
        if (!ok)
            break;
    }
    SetBytes(state, mib);
}

// The password typed in the dialog, its button clicked, the result shown.
void BM_Transform(benchmark::State& state, Acao acao) {
    const std::int64_t mib = state.range(0);
    const bool codificar = acao == Acao::Codificar;
    const std::string& from = TextOf(codificar ? Kind::Lines : Kind::Encoded, mib);
    const std::string& to = TextOf(codificar ? Kind::Encoded : Kind::Lines, mib);
    for (auto _ : state) {
        state.PauseTiming();
        Hold(from);
        state.ResumeTiming();
        const std::optional<QString> box = big_texts::Transform(acao, big_texts::kSenha);
        state.PauseTiming();
        const bool ok = Holds(state, to, box);
        state.ResumeTiming();
        if (!ok)
            break;
    }
    state.SetComplexityN(mib);
    SetBytes(state, mib);
}

// Ctrl+Z in the editor right after a transform: the text before it back and shown. Beside
// BM_Transform, which the undo mirrors.
void BM_UndoTransform(benchmark::State& state, Acao acao) {
    const std::int64_t mib = state.range(0);
    const bool codificar = acao == Acao::Codificar;
    const std::string& from = TextOf(codificar ? Kind::Lines : Kind::Encoded, mib);
    for (auto _ : state) {
        state.PauseTiming();
        Hold(from);
        std::optional<QString> box = big_texts::Transform(acao, big_texts::kSenha);
        const bool focused = FocusEditor();
        big_texts::Paint();
        state.ResumeTiming();
        if (!box && focused) {
            SendKey(Editor(), Qt::Key_Z, Qt::ControlModifier, {});
            big_texts::Paint();
        }
        state.PauseTiming();
        const bool ok = focused ? Holds(state, from, box) : (state.SkipWithError("the editor took no focus"), false);
        state.ResumeTiming();
        if (!ok)
            break;
    }
    SetBytes(state, mib);
}

// One letter typed in the middle of an 8 MiB text, with the caret already there.
void BM_Keystroke(benchmark::State& state, Kind kind) {
    const std::string& text = TextOf(kind, 8);
    Hold(text);
    if (!FocusEditor()) {
        state.SkipWithError("the editor did not take the focus");
        return;
    }
    QTextCursor caret = Editor().textCursor();
    caret.setPosition(Editor().document()->characterCount() / 2);
    Editor().setTextCursor(caret);
    big_texts::Paint();
    for (auto _ : state) {
        SendKey(Editor(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        big_texts::Paint();
    }
    held = nullptr;
    if (Editor().Text().size() != text.size() + static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("the editor did not take every key");
}

// Ctrl+A in 8 MiB of lines, with all that Qt does when the selection changes.
void BM_SelectAll(benchmark::State& state) {
    Hold(TextOf(Kind::Lines, 8));
    if (!FocusEditor()) {
        state.SkipWithError("the editor did not take the focus");
        return;
    }
    const int end = Editor().document()->characterCount() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        Editor().moveCursor(QTextCursor::Start);
        big_texts::Paint();
        state.ResumeTiming();
        SendKey(Editor(), Qt::Key_A, Qt::ControlModifier, QString());
        big_texts::Paint();
        state.PauseTiming();
        const QTextCursor selection = Editor().textCursor();
        const bool all = selection.selectionStart() == 0 && selection.selectionEnd() == end;
        state.ResumeTiming();
        if (!all) {
            state.SkipWithError("Ctrl+A did not select the whole text");
            break;
        }
    }
    SetBytes(state, 8);
}

double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts the events of one kind an object gets.
class EventCounter : public QObject {
public:
    EventCounter(QObject& watched, QEvent::Type type) : type_(type) { watched.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == type_)
            ++count;
        return QObject::eventFilter(watched, e);
    }

private:
    QEvent::Type type_;
};

// Qt's text control inside the editor, whose timer blinks the caret.
QObject* TextControl() {
    for (QObject* child : Editor().children())
        if (child->inherits("QWidgetTextControl"))
            return child;
    return nullptr;
}

constexpr int kIdleMilliseconds = 10000;

// The process's CPU time over 10 s of the event loop with a 32 MiB text shown, the window active
// and the caret blinking in the editor. The reported time is that CPU time, read at 10 s.
void BM_IdleCpu(benchmark::State& state, Kind kind) {
    Hold(TextOf(kind, 32));
    if (!FocusEditor()) {
        state.SkipWithError("the editor did not take the focus");
        return;
    }
    QObject* control = TextControl();
    if (control == nullptr) {
        state.SkipWithError("the editor has no text control");
        return;
    }
    const EventCounter blinks(*control, QEvent::Timer);
    const EventCounter paints(*Editor().viewport(), QEvent::Paint);
    double wall = 0;
    for (auto _ : state) {
        // Read exactly 10 s on from another thread: the event loop may be deep in a blink then, and
        // only see its end seconds later.
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        double cpuEnd = 0;
        std::thread sampler([&] {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kIdleMilliseconds));
            cpuEnd = ProcessCpuSeconds();
        });
        QEventLoop loop;
        QTimer::singleShot(kIdleMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        sampler.join();
        state.SetIterationTime(cpuEnd - cpuStart);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Longer than the 10 s when the program was still busy as they ended.
    state.counters["loop_s"] = wall;
    state.counters["blinks"] = blinks.count;
    state.counters["paints"] = paints.count;
    // A blink can take seconds in a long line, so one is enough to show that the timer ran.
    if (blinks.count == 0)
        state.SkipWithError("the caret never blinked");
}

// The order lets each measure start from the text the one before left, where it can.
BENCHMARK_CAPTURE(BM_Transform, encode, Acao::Codificar)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(32)
    ->Complexity(benchmark::oN)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, encoded_32, Kind::Encoded)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, decode, Acao::Decodificar)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoTransform, encode, Acao::Codificar)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, lines, Kind::Lines)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, lines_32, Kind::Lines)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, lines, Kind::Lines)->Arg(8)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, encoded, Kind::Encoded)->Arg(8)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, encoded_8, Kind::Encoded)->MinTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAll)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, lines_8, Kind::Lines)->MinTime(0.5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CreateForms();
    frmArdivo->show();
    QApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("qpa_platform", QApplication::platformName().toStdString());
    benchmark::AddCustomContext("x_selection", QApplication::clipboard()->supportsSelection() ? "yes" : "no");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyForms();
    return 0;
}
