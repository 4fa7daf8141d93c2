#!/usr/bin/env bash
# bench/run.sh <build-dir>: measures the adapter end to end against the floor
# and an empty program, on all CPUs and held to one, then runs the codec
# micro-benchmarks. Run from anywhere; paths are taken from the repository top.
# Needs only bash, coreutils, taskset (util-linux) and the programs in bench/tools.
#
# The floor reads the report with one read, fills a fresh buffer of the
# adapter's output size from it and writes that over the state file with one
# write. The adapter and the floor run alternately in one measure call, each
# finding the state file reset to its small pre-run content and nothing left
# dirty by the previous run. "One core" runs the whole measure call, and so
# both of them, under taskset -c 0.
#
# Environment:
#   BENCH_500=1|0       force or skip the 500 MB report (default: run it when the
#                       disk has room for it)
#   BENCH_RUNS=n        timed runs of the adapter and of the floor per size and
#                       CPU setting (default 15; the 10 MB report gets twice that)
#   BENCH_STARTUP_RUNS=n  timed runs of each for the start-up comparison (default 30)
#   BENCH_MIN_TIME=s    --benchmark_min_time for codec_bench (default 0.05)
#
# It reports and does not judge: the exit code is 0 whatever PASS/MISS says,
# and 1 only when a run itself failed.

set -u -o pipefail

usage() { echo "usage: bench/run.sh <build-dir>" >&2; exit 2; }
[[ $# -eq 1 ]] || usage

cd "$(dirname "$0")/.." || exit 1
top=$PWD
build=$1
[[ $build == /* ]] || build=$top/$build
tools=$build/bench/tools
adapter=$build/adapters/skelvane-results/skelvane-results
data=$top/bench/data
work=$data/work
runs=${BENCH_RUNS:-15}
startup_runs=${BENCH_STARTUP_RUNS:-30}
min_time=${BENCH_MIN_TIME:-0.05}

for tool in gen_report measure floor empty; do
    if [[ ! -x $tools/$tool ]]; then
        echo "bench: $tools/$tool is missing; build $build with -DSKELVANE_BENCH=ON first" >&2
        exit 1
    fi
done
if ! command -v taskset >/dev/null; then
    echo "bench: taskset is missing; install util-linux" >&2
    exit 1
fi

failed=0
summary=()
modes=(all one)
declare -A mode_label=([all]="$(nproc) cores" [one]="1 core")

# --- fixed-point formatting (bash has integers only) -------------------------

# ratio A B: A/B with two decimals.
ratio() {
    (( $2 > 0 )) || { printf 'inf'; return; }
    local q=$(( ($1 * 100 + $2 / 2) / $2 ))
    printf '%d.%02d' $((q / 100)) $((q % 100))
}
# ms MICROSECONDS: milliseconds with one decimal.
ms() { local t=$(( ($1 + 50) / 100 )); printf '%d.%d ms' $((t / 10)) $((t % 10)); }
# mb BYTES: megabytes (10^6 bytes) with one decimal.
mb() { local t=$(( ($1 + 50000) / 100000 )); printf '%d.%d MB' $((t / 10)) $((t % 10)); }
# rate BYTES MICROSECONDS: MB/s with one decimal (bytes per microsecond is MB/s).
rate() { local t=$(( ($1 * 10 + $2 / 2) / $2 )); printf '%d.%d MB/s' $((t / 10)) $((t % 10)); }

# verdict NUM DEN LIMIT_HUNDREDTHS LABEL: adds a target row for NUM/DEN <= limit.
verdict() {
    local num=$1 den=$2 limit=$3 label=$4 result=MISS
    (( num * 100 <= den * limit )) && result=PASS
    summary+=("$(printf '%-48s %8sx %7sx  %s' "$label" "$(ratio "$num" "$den")" \
        "$((limit / 100)).$(printf '%02d' $((limit % 100)))" "$result")")
}
not_measured() {
    summary+=("$(printf '%-48s %9s %8s  %s' "$1" - - FAIL)")
}

# alternate MODE A B MEASURE-ARGS...: one measure call on two commands, held to
# CPU 0 when MODE is "one"; the first command's figures land in the associative
# array A, the second's in B. Returns non-zero when a run failed.
alternate() {
    local mode=$1
    local -n first_=$2 second_=$3
    shift 3
    local pin=() out kv lines=()
    [[ $mode == one ]] && pin=(taskset -c 0)
    first_=() second_=()
    sync  # write back what earlier steps left dirty, so it does not land in these runs
    out=$("${pin[@]}" "$tools/measure" --sync "$@") || { failed=1; return 1; }
    mapfile -t lines <<<"$out"
    for kv in ${lines[0]}; do first_[${kv%%=*}]=${kv#*=}; done
    for kv in ${lines[1]}; do second_[${kv%%=*}]=${kv#*=}; done
}

# show NAME LABEL [REPORT_BYTES]: one line of figures from an alternate array.
show() {
    local -n m=$1
    local through=""
    [[ $# -ge 3 ]] && through="  $(rate "$3" "${m[wall_median_us]}")"
    printf '  %-8s median %s  min %s  (user %s, sys %s)%s  peak RSS %s\n' "$2" \
        "$(ms "${m[wall_median_us]}")" "$(ms "${m[wall_min_us]}")" \
        "$(ms "${m[user_median_us]}")" "$(ms "${m[sys_median_us]}")" "$through" \
        "$(mb $(( m[rss_max_kb] * 1024 )))"
}

# --- data --------------------------------------------------------------------

mkdir -p "$data" "$work" || exit 1

free_bytes() { local b; b=$(df -B1 --output=avail "$data" | tail -n 1) && echo $((b)) || echo 0; }

sizes=(10 100)
want500=${BENCH_500:-auto}
if [[ $want500 == auto ]]; then
    need=1000000000
    [[ -f $data/report-500.json ]] || need=1500000000
    if (( $(free_bytes) >= need )); then
        want500=1
    else
        echo "bench: skipping the 500 MB report: less than $(mb "$need") free in $data"
        want500=0
    fi
fi
[[ $want500 == 1 ]] && sizes+=(500)

for n in "${sizes[@]}"; do
    report=$data/report-$n.json
    if [[ ! -f $report ]]; then
        echo "bench: generating $report"
        "$tools/gen_report" "$n" "$report.tmp" "$data/state-$n.json" >/dev/null &&
            mv "$report.tmp" "$report" ||
            { rm -f "$report.tmp"; echo "bench: cannot generate $report" >&2; exit 1; }
    fi
    # The states are tiny: rewrite them so they always name this checkout's reports.
    "$tools/gen_report" --state-only "$n" "$report" "$data/state-$n.json" || exit 1
done
"$tools/gen_report" --state-only --no-pr-comment 10 "$data/report-10.json" "$data/state-off.json" || exit 1

echo "bench: $(nproc) CPUs, $(uname -sr), build $build"
[[ -x $adapter ]] || echo "bench: $adapter is missing; adapter runs will fail" >&2

# Figures for the tables, keyed "mode,size" (size "off" for the start-up runs).
declare -A a_med a_min f_med f_min a_rss report_size

# --- start-up: review comments disabled against an empty program -------------
# First, while the page cache and the allocator are calm: a few milliseconds
# are easily disturbed by the large runs.

declare -A am fm
for mode in "${modes[@]}"; do
    echo
    echo "== review comments disabled against an empty program, ${mode_label[$mode]} ($startup_runs runs each)"
    if alternate "$mode" am fm --warmup 2 "$startup_runs" "$work" \
            --restore "$data/state-off.json" "$work/state.json" -- "$adapter" state.json \
            --- -- "$tools/empty"; then
        show am adapter
        show fm empty
        printf '  ratio    median %sx, min %sx\n' "$(ratio "${am[wall_median_us]}" "${fm[wall_median_us]}")" \
            "$(ratio "${am[wall_min_us]}" "${fm[wall_min_us]}")"
        a_med[$mode,off]=${am[wall_median_us]} a_min[$mode,off]=${am[wall_min_us]}
        f_med[$mode,off]=${fm[wall_median_us]} f_min[$mode,off]=${fm[wall_min_us]}
    else
        echo "  run failed (see above)"
    fi
done
rm -f "$work/state.json"

# --- end to end against the floor --------------------------------------------

for n in "${sizes[@]}"; do
    report=$data/report-$n.json
    report_bytes=$(stat -c %s "$report")
    report_size[$n]=$report_bytes
    # Smaller reports run faster and vary more: give them more runs.
    size_runs=$runs
    (( n <= 10 )) && size_runs=$(( runs * 2 ))

    # One untimed adapter run tells the floor how much to write.
    if "$tools/measure" 1 "$work" --restore "$data/state-$n.json" "$work/state.json" \
            -- "$adapter" state.json >/dev/null; then
        out_bytes=$(stat -c %s "$work/state.json")
    else
        failed=1
        out_bytes=$(( report_bytes * 64 / 100 ))  # the usual ratio, so the floor still means something
    fi

    for mode in "${modes[@]}"; do
        echo
        echo "== $n MB report ($(mb "$report_bytes"), state written $(mb "$out_bytes")), ${mode_label[$mode]}, $size_runs runs each"
        if alternate "$mode" am fm --warmup 1 "$size_runs" "$work" \
                --restore "$data/state-$n.json" "$work/state.json" -- "$adapter" state.json \
                --- --restore "$data/state-$n.json" "$work/state.json" \
                -- "$tools/floor" "$report" "$out_bytes" state.json; then
            show am adapter "$report_bytes"
            show fm floor "$report_bytes"
            printf '  ratio    median %sx, min %sx; adapter peak RSS %sx report size\n' \
                "$(ratio "${am[wall_median_us]}" "${fm[wall_median_us]}")" \
                "$(ratio "${am[wall_min_us]}" "${fm[wall_min_us]}")" \
                "$(ratio $(( am[rss_max_kb] * 1024 )) "$report_bytes")"
            a_med[$mode,$n]=${am[wall_median_us]} a_min[$mode,$n]=${am[wall_min_us]}
            f_med[$mode,$n]=${fm[wall_median_us]} f_min[$mode,$n]=${fm[wall_min_us]}
            a_rss[$mode,$n]=$(( am[rss_max_kb] * 1024 ))
        else
            echo "  run failed (see above)"
        fi
    done
    rm -f "$work/state.json"
done

# --- codec micro-benchmarks ----------------------------------------------------

codec_bench=$build/bench/codec_bench
if [[ -x $codec_bench ]]; then
    echo
    echo "== codec_bench"
    "$codec_bench" --benchmark_min_time="$min_time" || { echo "bench: codec_bench failed" >&2; failed=1; }
fi

# --- summary -------------------------------------------------------------------

# The targets, checked against medians.
for mode in "${modes[@]}"; do
    limit=200
    [[ $mode == one ]] && limit=380
    if [[ -n ${a_med[$mode,100]:-} ]]; then
        verdict "${a_med[$mode,100]}" "${f_med[$mode,100]}" "$limit" "100 MB, ${mode_label[$mode]}: adapter / floor, median"
    else
        not_measured "100 MB, ${mode_label[$mode]}: adapter / floor, median"
    fi
done
for mode in "${modes[@]}"; do
    for n in "${sizes[@]}"; do
        if [[ -n ${a_rss[$mode,$n]:-} ]]; then
            verdict "${a_rss[$mode,$n]}" "${report_size[$n]}" 200 "$n MB, ${mode_label[$mode]}: peak RSS / report size"
        else
            not_measured "$n MB, ${mode_label[$mode]}: peak RSS / report size"
        fi
    done
done
if [[ $want500 == 1 ]]; then
    for mode in "${modes[@]}"; do
        if [[ -n ${a_med[$mode,500]:-} && -n ${a_med[$mode,100]:-} ]]; then
            verdict "${a_med[$mode,500]}" "${a_med[$mode,100]}" 550 "500 MB / 100 MB adapter time, ${mode_label[$mode]}"
        else
            not_measured "500 MB / 100 MB adapter time, ${mode_label[$mode]}"
        fi
    done
fi
for mode in "${modes[@]}"; do
    if [[ -n ${a_med[$mode,off]:-} ]]; then
        verdict "${a_med[$mode,off]}" "${f_med[$mode,off]}" 300 "start-up, comments disabled / empty, ${mode_label[$mode]}"
    else
        not_measured "start-up, comments disabled / empty, ${mode_label[$mode]}"
    fi
done

echo
echo "== summary: medians, minimums in brackets"
row() { printf '%-9s %-9s %21s %21s %15s %9s %10s\n' "$@"; }
row CPUs report adapter floor ratio "peak RSS" RSS/report
for mode in "${modes[@]}"; do
    for n in "${sizes[@]}"; do
        if [[ -z ${a_med[$mode,$n]:-} ]]; then
            row "${mode_label[$mode]}" "$n MB" failed - - - -
            continue
        fi
        row "${mode_label[$mode]}" "$n MB" \
            "$(ms "${a_med[$mode,$n]}") ($(ms "${a_min[$mode,$n]}"))" \
            "$(ms "${f_med[$mode,$n]}") ($(ms "${f_min[$mode,$n]}"))" \
            "$(ratio "${a_med[$mode,$n]}" "${f_med[$mode,$n]}")x ($(ratio "${a_min[$mode,$n]}" "${f_min[$mode,$n]}")x)" \
            "$(mb "${a_rss[$mode,$n]}")" "$(ratio "${a_rss[$mode,$n]}" "${report_size[$n]}")x"
    done
done
for mode in "${modes[@]}"; do
    [[ -n ${a_med[$mode,off]:-} ]] || continue
    row "${mode_label[$mode]}" start-up \
        "$(ms "${a_med[$mode,off]}") ($(ms "${a_min[$mode,off]}"))" \
        "$(ms "${f_med[$mode,off]}") ($(ms "${f_min[$mode,off]}"))" \
        "$(ratio "${a_med[$mode,off]}" "${f_med[$mode,off]}")x ($(ratio "${a_min[$mode,off]}" "${f_min[$mode,off]}")x)" - -
done
echo "(start-up: the adapter with review comments disabled, against an empty program in the floor column)"
for mode in "${modes[@]}"; do
    [[ -n ${a_med[$mode,500]:-} && -n ${a_med[$mode,100]:-} ]] || continue
    printf '500 MB / 100 MB adapter time, %s: %sx (%sx)\n' "${mode_label[$mode]}" \
        "$(ratio "${a_med[$mode,500]}" "${a_med[$mode,100]}")" "$(ratio "${a_min[$mode,500]}" "${a_min[$mode,100]}")"
done

echo
printf '%-48s %9s %8s  %s\n' target measured limit result
printf '%s\n' "${summary[@]}"
if (( failed )); then
    echo "bench: a run failed; the figures above are incomplete" >&2
    exit 1
fi
exit 0
