// The cipher against a plain copy of the same bytes: encoding should cost about what copying does,
// whatever the password.
#include "shift_cipher.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kTextSize = std::size_t{64} << 20;

// A plain function, not a lambda: a lambda is constexpr, and GCC spent seconds trying to build the
// static's 64 MiB while compiling.
std::string MakeText() {
    std::string s(kTextSize, '\0');
    std::uint32_t x = 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

const std::string& Text() {
    static const std::string text = MakeText();
    return text;
}

void BM_CopyString(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Encode(benchmark::State& state) {
    const std::string& text = Text();
    const auto senha = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::string out = CodificarTexto(text, senha);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Decode(benchmark::State& state) {
    const std::string& text = Text();
    const auto senha = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::string out = DecodificarTexto(text, senha);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_CopyString)->Unit(benchmark::kMillisecond);
// The smallest and largest passwords and a negative one: the time must not depend on which.
BENCHMARK(BM_Encode)->Arg(1)->Arg(2147483647)->Arg(-1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(1)->Arg(2147483647)->Unit(benchmark::kMillisecond);
