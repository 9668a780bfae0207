// The encoder dialog's transform of a 32 MiB editor text, side by side with the editor's own read
// and replace of texts of the same size and shape: the transform should add little to those two.
// Each iteration goes there and back, so both the text with CR LF lines and its encoded form (one
// long line) are read and replaced once. Each step takes seconds at this size, so one iteration per
// repetition is enough.
#include "fCode.h"
#include "fVarnel.h"
#include "forms.h"

#include "shift_cipher.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace {

constexpr std::size_t kSize = std::size_t{32} << 20;
constexpr int kSenha = 77;

// Lines of 62 letters, spaces and accented letters, each ended by CR LF. No byte encodes to NUL,
// CR or LF with the password used here, so what is measured is the ordinary case. A plain function,
// not a lambda: a lambda is constexpr, and GCC spent seconds trying to build the static's 32 MiB
// while compiling.
std::string MakeTexto() {
    const std::string letras = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ \xE1\xE9\xED\xF3\xFA\xE3\xF5\xE7\xEA\xF4";
    std::string t;
    t.reserve(kSize);
    unsigned x = 12345;
    while (t.size() + 64 <= kSize) {
        for (int i = 0; i < 62; ++i) {
            x = x * 1103515245u + 12345u;
            t += letras[(x >> 16) % letras.size()];
        }
        t += "\r\n";
    }
    t.append(kSize - t.size(), 'z');
    return t;
}

const std::string& Texto() {
    static const std::string texto = MakeTexto();
    return texto;
}

void SetUp(benchmark::State& state) {
    fCodificador->txtCodificar->setText(QString::number(kSenha));
    fCodificador->txtDecodificar->setText(QString::number(kSenha));
    if (!frmArdivo->txtTexto->SetText(Texto()) && frmArdivo->txtTexto->Text() != Texto())
        state.SkipWithError("the editor did not take the text");
}

void Finish(benchmark::State& state) {
    if (frmArdivo->txtTexto->Text() != Texto())
        state.SkipWithError("encoding then decoding did not give the text back");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(kSize));
}

// "Codificar" then "Decodificar" with the same password: read, transform, replace, twice.
void BM_DialogTransform(benchmark::State& state) {
    SetUp(state);
    for (auto _ : state) {
        fCodificador->btnCodificarClick();
        fCodificador->btnDecodificarClick();
    }
    Finish(state);
}
BENCHMARK(BM_DialogTransform)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same two reads and replacements, with the results computed beforehand.
void BM_ReadAndReplace(benchmark::State& state) {
    SetUp(state);
    const std::string codificado = CodificarTexto(Texto(), kSenha);
    Memo* memo = frmArdivo->txtTexto;
    for (auto _ : state) {
        benchmark::DoNotOptimize(memo->Text());
        memo->SetText(codificado);
        benchmark::DoNotOptimize(memo->Text());
        memo->SetText(Texto());
    }
    Finish(state);
}
BENCHMARK(BM_ReadAndReplace)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CreateForms();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyForms();
    return 0;
}
