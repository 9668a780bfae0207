#!/usr/bin/env bash
# Builds and runs the big-text measures, then prints them in one table beside their goals:
#   big_text_bench, offscreen: transforms, opening, typing, select-all and idle CPU, each beside its
#     ordinary case in the same run;
#   big_text_bench's select-all again on a private Xvfb display, where Qt also hands the selection
#     to the X primary selection, as it does for a user (the offscreen platform has no selection);
#   peak_rss, one fresh process per case: the bare windows, a 32 MiB file opened, and encoded.
# About 6 minutes on the current code on a 2-core machine, most of it the 32 MiB transforms.
# Usage: bench/run_big_texts.sh [FOLDER [BENCHMARK OPTIONS...]]
#   FOLDER keeps the raw results (build/big-texts by default); the options go to big_text_bench, for
#   example --benchmark_repetitions=3, after which the table gives the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/big-texts}
shift || true
mkdir -p "$out"

cmake --preset default -DARDIVO_BENCH_COMPILE_ONLY=OFF >/dev/null
cmake --build --preset default --target big_text_bench peak_rss -j2
bin=build/default/bench

echo "== big_text_bench, offscreen"
QT_QPA_PLATFORM=offscreen "$bin/big_text_bench" --benchmark_out="$out/offscreen.json" --benchmark_out_format=json "$@"

if command -v Xvfb >/dev/null; then
    echo "== select-all on an X display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$out/display" 2>"$out/xvfb.log" &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [ -s "$out/display" ] && break
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$out/display")" QT_QPA_PLATFORM=xcb "$bin/big_text_bench" --benchmark_filter=SelectAll \
        --benchmark_out="$out/x11.json" --benchmark_out_format=json "$@"
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    trap - EXIT
else
    echo "== no Xvfb: select-all is measured offscreen only, without the X selection"
    rm -f "$out/x11.json"
fi

echo "== peak_rss, a fresh process per case"
for case in bare open encode; do
    QT_QPA_PLATFORM=offscreen "$bin/peak_rss" "$case" 32 >"$out/rss-$case.json"
    cat "$out/rss-$case.json"
done

python3 - "$out" <<'PY'
import json, os, sys

out = sys.argv[1]

def load(name):
    path = os.path.join(out, name)
    return json.load(open(path)) if os.path.exists(path) else {"context": {}, "benchmarks": []}

offscreen, x11 = load("offscreen.json")["benchmarks"], load("x11.json")
failed = []
# Without an X selection the X run would measure nothing the offscreen one does not.
if x11["benchmarks"] and x11["context"].get("x_selection") != "yes":
    failed.append("the X display offered no selection")
x11 = x11["benchmarks"]

def result(prefix, results=offscreen):
    """The run whose name starts with prefix: the median of its repetitions when it was repeated."""
    matching = [b for b in results if b.get("run_name", b["name"]).startswith(prefix)]
    medians = [b for b in matching if b.get("aggregate_name") == "median"]
    plain = [b for b in matching if b.get("run_type") == "iteration"]
    for b in plain:
        if b.get("error_occurred"):
            failed.append(f"{b['name']}: {b.get('error_message')}")
            return None
    return (medians or plain or [None])[0]

def ms(prefix, results=offscreen, clock="real_time"):
    b = result(prefix, results)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    return None if b is None else b[clock] * scale[b["time_unit"]]

def counter(prefix, key):
    b = result(prefix)
    return None if b is None else b.get(key)

def f(value, unit="ms"):
    if value is None:
        return "n/a"
    if unit == "ms":
        return f"{value / 1000:.2f} s" if value >= 1000 else f"{value:.3g} ms"
    return f"{value:.3g}{unit}"

def ratio(a, b):
    return a / b if a is not None and b else None

def side_by_side(label, prefix, baseline):
    """A row comparing two runs by wall time, with their CPU times' ratio beside it: the machine's
    other work stretches the wall times, which the CPU times show."""
    a, b = ms(prefix), ms(baseline)
    r = ratio(a, b)
    cpu = ratio(ms(prefix, clock="cpu_time"), ms(baseline, clock="cpu_time"))
    return (label, "<= 1.3x", f"{f(r, 'x')} ({f(a)} / {f(b)}; CPU time: {f(cpu, 'x')})", verdict(r, 1.3))

def verdict(value, goal):
    return "n/a" if value is None else ("yes" if value <= goal else "no")

rows = []

rows.append(side_by_side("encode + show 32 MiB, against opening the same 32 MiB", "BM_Transform/encode/32/",
                         "BM_Open/lines/32/"))
rows.append(side_by_side("decode + show 32 MiB, the same", "BM_Transform/decode/32/", "BM_Open/lines/32/"))
rows.append(side_by_side("open an 8 MiB encoded file, against 8 MiB of lines", "BM_Open/encoded/8/",
                         "BM_Open/lines/8/"))

key_e, key_l = ms("BM_Keystroke/encoded_8/"), ms("BM_Keystroke/lines_8/")
rows.append(("keystroke in the middle of 8 MiB encoded, handled and painted", "<= 20 ms",
             f"{f(key_e)} (8 MiB of lines: {f(key_l)})", verdict(key_e, 20)))

idle_e, idle_l = ms("BM_IdleCpu/encoded_32/"), ms("BM_IdleCpu/lines_32/")
blinks = counter("BM_IdleCpu/encoded_32/", "blinks")
rows.append(("CPU while idle 10 s, 32 MiB encoded shown", "<= 50 ms",
             f"{f(idle_e)} (32 MiB of lines: {f(idle_l)}; {blinks and int(blinks)} caret blinks)",
             verdict(idle_e, 50)))

sel_x, sel_off = ms("BM_SelectAll", x11), ms("BM_SelectAll")
sel = sel_x if sel_x is not None else sel_off
rows.append(("select-all in 8 MiB of lines" + (", X display" if sel_x is not None else ", offscreen"), "<= 20 ms",
             f"{f(sel)} (offscreen, no X selection: {f(sel_off)})", verdict(sel, 20)))

rss = {}
for case in ("bare", "open", "encode"):
    try:
        rss[case] = json.load(open(os.path.join(out, f"rss-{case}.json")))
    except (OSError, ValueError):
        failed.append(f"peak_rss {case}: no result")
if len(rss) == 3:
    size = rss["encode"]["text_bytes"]
    peak = {c: rss[c]["peak_rss_bytes"] for c in rss}
    times = peak["encode"] / size
    mb = lambda b: f"{b / 2**20:.0f} MiB"
    rows.append(("peak RSS, 32 MiB encoded and shown (fresh process)", "<= 10x the text",
                 f"{times:.1f}x ({mb(peak['encode'])}; {(peak['encode'] - peak['bare']) / size:.1f}x above the bare "
                 f"program's {mb(peak['bare'])}; opening alone: {peak['open'] / size:.1f}x)",
                 verdict(times, 10)))

def fit(xs, ys):
    """Least squares y = a + b x: the slope b and R^2."""
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    icpt = my - slope * mx
    ss_res = sum((y - (icpt + slope * x)) ** 2 for x, y in zip(xs, ys))
    ss_tot = sum((y - my) ** 2 for y in ys)
    return slope, (1 - ss_res / ss_tot if ss_tot else 1.0)

# Linear or not is judged on the CPU times, which the machine's other work does not stretch.
sizes = [1, 4, 16, 32]
wall = [ms(f"BM_Transform/encode/{n}/") for n in sizes]
cpu = [ms(f"BM_Transform/encode/{n}/", clock="cpu_time") for n in sizes]
if None not in wall and None not in cpu:
    (slope, r2), (cpu_slope, cpu_r2) = fit(sizes, wall), fit(sizes, cpu)
    per = ", ".join(f"{x}: {f(y)}" for x, y in zip(sizes, wall))
    rows.append(("growth of encode + show at 1, 4, 16, 32 MiB", "linear (slope)",
                 f"{slope:.0f} ms per MiB, R^2 {r2:.3f} ({per}); CPU time: {cpu_slope:.0f} ms per MiB, "
                 f"R^2 {cpu_r2:.3f}", "linear" if cpu_r2 >= 0.99 else "not linear"))
else:
    rows.append(("growth of encode + show at 1, 4, 16, 32 MiB", "linear (slope)", "n/a", "n/a"))

print()
print("| measure | goal | measured | met |")
print("|---|---|---|---|")
for row in rows:
    print("| " + " | ".join(row) + " |")
for line in failed:
    print("FAILED:", line)
sys.exit(1 if failed else 0)
PY
