// Select-all in 8 MiB of lines. On X, Qt hands the editor's selection data to the primary selection
// on every selection change; what that costs is taking the data out, and its text is built only
// when someone reads it. Measured beside taking it out and reading its text at once, which is what
// every selection change cost while the text was built eagerly. Run under X (QT_QPA_PLATFORM=xcb),
// BM_SelectAllKey is the key press itself, primary selection included.
#include "memo.h"
#include "sample_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kSize = std::size_t{8} << 20;

class OpenMemo : public Memo {
public:
    using Memo::createMimeDataFromSelection;
};

OpenMemo& Editor() {
    static OpenMemo* memo = [] {
        auto* m = new OpenMemo;
        m->resize(600, 400);
        m->show();
        m->SetText(sample_text::Lines(kSize));
        QApplication::processEvents();
        return m;
    }();
    return *memo;
}

void Deselect(OpenMemo& memo) {
    QTextCursor c = memo.textCursor();
    c.clearSelection();
    memo.setTextCursor(c);
}

void BM_SelectAllKey(benchmark::State& state) {
    OpenMemo& memo = Editor();
    for (auto _ : state) {
        state.PauseTiming();
        Deselect(memo);
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        QApplication::sendEvent(&memo, &press);
    }
    if (memo.textCursor().selectedText().size() < static_cast<qsizetype>(kSize / 2))
        state.SkipWithError("Ctrl+A did not select the text");
}
BENCHMARK(BM_SelectAllKey)->Unit(benchmark::kMillisecond);

// What Qt does on X for each selection change: select, then take the data out.
void BM_SelectAllHandOut(benchmark::State& state) {
    OpenMemo& memo = Editor();
    std::unique_ptr<QMimeData> data;
    for (auto _ : state) {
        memo.selectAll();
        data.reset(memo.createMimeDataFromSelection());
        benchmark::DoNotOptimize(data.get());
        state.PauseTiming();
        Deselect(memo);
        state.ResumeTiming();
    }
    // Read once, outside the timing: the data holds the whole text.
    if (!data || data->text().size() < static_cast<qsizetype>(kSize / 2))
        state.SkipWithError("the data does not hold the text");
}
BENCHMARK(BM_SelectAllHandOut)->Unit(benchmark::kMillisecond);

// The same with the text read at once: the cost of each selection change when it was built eagerly.
void BM_SelectAllHandOutAndRead(benchmark::State& state) {
    OpenMemo& memo = Editor();
    for (auto _ : state) {
        memo.selectAll();
        std::unique_ptr<QMimeData> data(memo.createMimeDataFromSelection());
        benchmark::DoNotOptimize(data->text());
        state.PauseTiming();
        data.reset();
        Deselect(memo);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAllHandOutAndRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
