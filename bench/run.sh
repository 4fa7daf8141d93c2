#!/usr/bin/env bash
# bench/run.sh <build-dir>: measures the adapter end to end against floors and
# runs the codec micro-benchmarks. Run from anywhere; paths are taken from the
# repository top. Needs only bash, coreutils and the programs in bench/tools.
#
# Environment:
#   BENCH_500=1|0       force or skip the 500 MB report (default: run it when the
#                       disk has room for it)
#   BENCH_RUNS=n        timed adapter and floor runs per size (default 5; the
#                       100 MB report gets twice and the 10 MB one three times that)
#   BENCH_STARTUP_RUNS=n  timed runs for the start-up comparison (default 20)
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
runs=${BENCH_RUNS:-5}
startup_runs=${BENCH_STARTUP_RUNS:-20}
min_time=${BENCH_MIN_TIME:-0.05}

for tool in gen_report measure floor empty; do
    if [[ ! -x $tools/$tool ]]; then
        echo "bench: $tools/$tool is missing; build $build with -DSKELVANE_BENCH=ON first" >&2
        exit 1
    fi
done

failed=0
summary=()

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

# verdict NUM DEN LIMIT_HUNDREDTHS LABEL: adds a summary row for NUM/DEN <= limit.
verdict() {
    local num=$1 den=$2 limit=$3 label=$4 result=MISS
    (( num * 100 <= den * limit )) && result=PASS
    summary+=("$(printf '%-42s %8sx %7sx  %s' "$label" "$(ratio "$num" "$den")" \
        "$((limit / 100)).$(printf '%02d' $((limit % 100)))" "$result")")
}
not_measured() {
    summary+=("$(printf '%-42s %9s %8s  %s' "$1" - - FAIL)")
}

# measure_into NAME ARGS...: runs the measure tool; its key=value line lands in
# the associative array NAME. Returns non-zero when a run failed.
measure_into() {
    local -n into=$1
    shift
    local line kv
    into=()
    sync  # write back what earlier runs left dirty, so it does not land in these
    line=$("$tools/measure" "$@") || { failed=1; return 1; }
    for kv in $line; do into[${kv%%=*}]=${kv#*=}; done
}

# show NAME LABEL [REPORT_BYTES]: one line of figures from a measure_into array.
show() {
    local -n m=$1
    local through=""
    [[ $# -ge 3 ]] && through="  $(rate "$3" "${m[wall_median_us]}")"
    printf '%-9s median %s  min %s  (user %s, sys %s)%s  peak RSS %s (max %s)\n' "$2" \
        "$(ms "${m[wall_median_us]}")" "$(ms "${m[wall_min_us]}")" \
        "$(ms "${m[user_median_us]}")" "$(ms "${m[sys_median_us]}")" "$through" \
        "$(mb $(( m[rss_median_kb] * 1024 )))" "$(mb $(( m[rss_max_kb] * 1024 )))"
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

# --- start-up: review comments disabled against an empty program -------------
# First, while the page cache and the allocator are calm: a few milliseconds
# are easily disturbed by the large runs.

declare -A a f
echo
echo "== review comments disabled ($startup_runs runs each)"
off_ok=1 empty_ok=1
measure_into a --warmup 2 --restore "$data/state-off.json" "$work/state.json" \
    "$startup_runs" "$work" -- "$adapter" state.json || off_ok=0
measure_into f --warmup 2 "$startup_runs" "$work" -- "$tools/empty" || empty_ok=0
rm -f "$work/state.json"
if (( off_ok )); then
    show a adapter
else
    echo "adapter   run failed (see above)"
fi
if (( empty_ok )); then
    show f empty
else
    echo "empty     run failed (see above)"
fi
if (( off_ok && empty_ok )); then
    printf 'ratio     %sx empty program\n' "$(ratio "${a[wall_median_us]}" "${f[wall_median_us]}")"
    verdict "${a[wall_median_us]}" "${f[wall_median_us]}" 300 "disabled run / empty program"
else
    not_measured "disabled run / empty program"
fi

# --- end to end against the floor --------------------------------------------

declare -A median_time
for n in "${sizes[@]}"; do
    report=$data/report-$n.json
    report_bytes=$(stat -c %s "$report")
    # Smaller reports run faster and vary more: give them more runs.
    size_runs=$runs
    (( n <= 100 )) && size_runs=$(( runs * 2 ))
    (( n <= 10 )) && size_runs=$(( runs * 3 ))
    echo
    echo "== $n MB report ($(mb "$report_bytes"), $size_runs runs)"

    adapter_ok=1
    if ! measure_into a --warmup 1 --restore "$data/state-$n.json" "$work/state.json" \
            "$size_runs" "$work" -- "$adapter" state.json; then
        adapter_ok=0
        echo "adapter   run failed (see above)"
    fi

    if (( adapter_ok )); then
        out_bytes=$(stat -c %s "$work/state.json")
    else
        out_bytes=$(( report_bytes * 64 / 100 ))  # the usual ratio, so the floor still means something
    fi
    rm -f "$work/state.json"

    floor_ok=1
    # Like the adapter, the floor finds the small state file in place and overwrites it,
    # so neither pays inside the timed span for dropping the previous run's large output.
    measure_into f --warmup 1 --restore "$data/state-$n.json" "$work/floor-out.json" \
        "$size_runs" "$work" -- "$tools/floor" "$report" "$out_bytes" floor-out.json || floor_ok=0
    rm -f "$work/floor-out.json"

    if (( adapter_ok )); then
        median_time[$n]=${a[wall_median_us]}
        show a adapter "$report_bytes"
        echo "          rewritten state $(mb "$out_bytes")"
    fi
    if (( floor_ok )); then
        show f floor "$report_bytes"
    else
        echo "floor     run failed (see above)"
    fi
    if (( adapter_ok && floor_ok )); then
        printf 'ratio     time %sx floor (min to min %sx), peak RSS %sx floor, %sx report size\n' \
            "$(ratio "${a[wall_median_us]}" "${f[wall_median_us]}")" \
            "$(ratio "${a[wall_min_us]}" "${f[wall_min_us]}")" \
            "$(ratio "${a[rss_max_kb]}" "${f[rss_max_kb]}")" \
            "$(ratio $(( a[rss_max_kb] * 1024 )) "$report_bytes")"
        verdict "${a[wall_median_us]}" "${f[wall_median_us]}" 200 "$n MB: end-to-end time / floor"
    else
        not_measured "$n MB: end-to-end time / floor"
    fi
    if (( adapter_ok )); then
        verdict $(( a[rss_max_kb] * 1024 )) "$report_bytes" 200 "$n MB: peak RSS / report size"
    else
        not_measured "$n MB: peak RSS / report size"
    fi
done

if [[ $want500 == 1 ]]; then
    if [[ -n ${median_time[500]:-} && -n ${median_time[100]:-} ]]; then
        echo
        printf '500 MB / 100 MB time: %sx\n' "$(ratio "${median_time[500]}" "${median_time[100]}")"
        verdict "${median_time[500]}" "${median_time[100]}" 550 "500 MB time / 100 MB time"
    else
        not_measured "500 MB time / 100 MB time"
    fi
fi

# --- codec micro-benchmarks ----------------------------------------------------

codec_bench=$build/bench/codec_bench
if [[ -x $codec_bench ]]; then
    echo
    echo "== codec_bench"
    "$codec_bench" --benchmark_min_time="$min_time" || { echo "bench: codec_bench failed" >&2; failed=1; }
fi

# --- summary -------------------------------------------------------------------

echo
printf '%-42s %9s %8s  %s\n' target measured limit result
printf '%s\n' "${summary[@]}"
if (( failed )); then
    echo "bench: a run failed; the figures above are incomplete" >&2
    exit 1
fi
exit 0
