#!/usr/bin/env bash
# bench/run.sh <build-dir>: measures the adapter end to end against the floor
# and an empty program, on all CPUs and held to one, on two kinds of report,
# then runs the codec micro-benchmarks on each kind. Run from anywhere; paths
# are taken from the repository top. Needs only bash, coreutils, taskset
# (util-linux) and the programs in bench/tools.
#
# The reports (bench/tools/gen_report, seeded, kept in bench/data/ and made
# again when gen_report is newer):
#   real   texts that read like real findings: quoted names, code, paths,
#          2.5 backslash escapes per 100 bytes, non-ASCII letters in 1.3% of
#          the bytes, raw "<", ">" and "&"
#   plain  loose words with a rare escape (about 0.1 per 100 bytes)
# of 10, 100 and 500 MB each (500 MB only when the disk has room).
#
# The floor reads the report with one read, fills a fresh buffer of the
# adapter's output size from it and writes that over the state file with one
# write. The adapter and the floor run alternately in one measure call, each
# finding the state file reset to its small pre-run content and nothing left
# dirty by the previous run. "One core" runs the whole measure call, and so
# both of them, under taskset -c 0.
#
# The run ends with a table of medians and minimums and PASS or MISS for each
# target, judged on the minimums (other load on the machine only ever adds
# time, and the minimum of each is what the program itself costs):
#   100 MB: adapter at most 2.5x the floor, one core and all cores (aim 2.0x)
#   10 MB: adapter at most 2.5x the floor
#   500 MB: adapter time / 100 MB adapter time at most 1.1x the floor's own
#           500/100 ratio
#   peak RSS at most 1.8x the report (aim 1.5x), the larger of both CPU
#           settings, at 100 and 500 MB (at 10 MB the program's own few MB
#           weigh too much to say anything)
#   start-up with review comments disabled at most 2x an empty program
#
# Environment:
#   BENCH_KINDS="real plain"  the report kinds to measure, in this order
#   BENCH_500=1|0       force or skip the 500 MB reports (default: run them when
#                       the disk has room)
#   BENCH_RUNS=n        timed runs of the adapter and of the floor per size,
#                       kind and CPU setting (default 15; 10 MB gets twice that,
#                       500 MB half)
#   BENCH_STARTUP_RUNS=n  timed runs of each for the start-up comparison (default 30)
#   BENCH_CODEC=1|0     run codec_bench on each kind's 100 MB report (default 1)
#   BENCH_MIN_TIME=s    --benchmark_min_time for codec_bench (default 0.05)
#
# With the defaults and the 500 MB reports, a run takes three to four minutes
# (most of it in the 500 MB runs), more on a busy machine.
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
read -r -a kinds <<<"${BENCH_KINDS:-real plain}"
runs=${BENCH_RUNS:-15}
startup_runs=${BENCH_STARTUP_RUNS:-30}
want_codec=${BENCH_CODEC:-1}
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
(( ${#kinds[@]} > 0 )) || { echo "bench: BENCH_KINDS names no report kind" >&2; exit 2; }
for kind in "${kinds[@]}"; do
    [[ $kind == real || $kind == plain ]] || { echo "bench: unknown report kind '$kind' in BENCH_KINDS" >&2; exit 2; }
done

started=$SECONDS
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
# hundredths N: N/100 with two decimals.
hundredths() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }
# ms MICROSECONDS: milliseconds with one decimal.
ms() { local t=$(( ($1 + 50) / 100 )); printf '%d.%d ms' $((t / 10)) $((t % 10)); }
# mb BYTES: megabytes (10^6 bytes) with one decimal.
mb() { local t=$(( ($1 + 50000) / 100000 )); printf '%d.%d MB' $((t / 10)) $((t % 10)); }
# rate BYTES MICROSECONDS: MB/s with one decimal (bytes per microsecond is MB/s).
rate() { local t=$(( ($1 * 10 + $2 / 2) / $2 )); printf '%d.%d MB/s' $((t / 10)) $((t % 10)); }

# verdict LABEL LIMIT AIM MIN_NUM MIN_DEN [MED_NUM MED_DEN]: adds a target row
# for MIN_NUM/MIN_DEN <= LIMIT (in hundredths; AIM likewise, or - for none),
# judged on the ratio as shown, to two decimals; the medians' ratio is shown
# beside it.
verdict() {
    local label=$1 limit=$2 aim=$3 num=$4 den=$5 med=- result=MISS aimtext=- shown
    [[ $# -ge 7 ]] && med="$(ratio "$6" "$7")x"
    shown=$(( den > 0 ? (num * 100 + den / 2) / den : limit + 1 ))
    (( shown <= limit )) && result=PASS
    if [[ $aim != - ]]; then
        aimtext="$(hundredths "$aim")x"
        if (( shown <= aim )); then result+=", aim PASS"; else result+=", aim MISS"; fi
    fi
    summary+=("$(printf '%-52s %8sx %8s %7sx %6s  %s' "$label" "$(ratio "$num" "$den")" "$med" \
        "$(hundredths "$limit")" "$aimtext" "$result")")
}
not_measured() {
    summary+=("$(printf '%-52s %9s %8s %8s %6s  %s' "$1" - - - - "NOT MEASURED")")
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
# Reports of an older layout, named by size alone.
rm -f "$data"/report-{10,100,500}.json "$data"/state-{10,100,500}.json

free_bytes() { local b; b=$(df -B1 --output=avail "$data" | tail -n 1) && echo $((b)) || echo 0; }
# fresh KIND SIZE: whether the report is there and newer than its generator.
fresh() { [[ -f $data/report-$1-$2.json && ! $tools/gen_report -nt $data/report-$1-$2.json ]]; }

sizes=(10 100)
want500=${BENCH_500:-auto}
if [[ $want500 == auto ]]; then
    need=1000000000  # the state files and the floor's output
    for kind in "${kinds[@]}"; do fresh "$kind" 500 || need=$(( need + 500000000 )); done
    if (( $(free_bytes) >= need )); then
        want500=1
    else
        echo "bench: skipping the 500 MB reports: less than $(mb "$need") free in $data"
        want500=0
    fi
fi
[[ $want500 == 1 ]] && sizes+=(500)

for kind in "${kinds[@]}"; do
    for n in "${sizes[@]}"; do
        report=$data/report-$kind-$n.json
        if ! fresh "$kind" "$n"; then
            echo "bench: generating $report"
            "$tools/gen_report" --kind "$kind" "$n" "$report.tmp" "$data/state-$kind-$n.json" >/dev/null &&
                mv "$report.tmp" "$report" ||
                { rm -f "$report.tmp"; echo "bench: cannot generate $report" >&2; exit 1; }
        fi
        # The states are tiny: rewrite them so they always name this checkout's reports.
        "$tools/gen_report" --state-only "$n" "$report" "$data/state-$kind-$n.json" || exit 1
        echo "bench: $(basename "$report"): $("$tools/gen_report" --stats "$report")"
    done
done
"$tools/gen_report" --state-only --no-pr-comment 10 "$data/report-${kinds[0]}-10.json" "$data/state-off.json" ||
    exit 1

# Other work on the machine shows in the figures: say how much there was.
load() { cut -d ' ' -f 1-3 /proc/loadavg 2>/dev/null || echo unknown; }
echo "bench: $(nproc) CPUs, load average $(load), $(uname -sr), build $build"
[[ -x $adapter ]] || echo "bench: $adapter is missing; adapter runs will fail" >&2

# Figures for the tables, keyed "kind,mode,size" (",mode,off" for the start-up runs).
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
        a_med[,$mode,off]=${am[wall_median_us]} a_min[,$mode,off]=${am[wall_min_us]}
        f_med[,$mode,off]=${fm[wall_median_us]} f_min[,$mode,off]=${fm[wall_min_us]}
    else
        echo "  run failed (see above)"
    fi
done
rm -f "$work/state.json"

# --- end to end against the floor --------------------------------------------

for kind in "${kinds[@]}"; do
    for n in "${sizes[@]}"; do
        report=$data/report-$kind-$n.json
        state=$data/state-$kind-$n.json
        report_bytes=$(stat -c %s "$report")
        report_size[$kind,$n]=$report_bytes
        # Smaller reports run faster and vary more: give them more runs, and the
        # largest fewer, which take most of the time.
        size_runs=$runs
        (( n <= 10 )) && size_runs=$(( runs * 2 ))
        (( n >= 500 )) && size_runs=$(( (runs + 1) / 2 ))

        # One untimed adapter run tells the floor how much to write.
        if "$tools/measure" 1 "$work" --restore "$state" "$work/state.json" \
                -- "$adapter" state.json >/dev/null; then
            out_bytes=$(stat -c %s "$work/state.json")
        else
            failed=1
            out_bytes=$(( report_bytes * 68 / 100 ))  # the usual ratio, so the floor still means something
        fi

        for mode in "${modes[@]}"; do
            key=$kind,$mode,$n
            echo
            echo "== $kind $n MB report ($(mb "$report_bytes"), state written $(mb "$out_bytes")), ${mode_label[$mode]}, $size_runs runs each"
            if alternate "$mode" am fm --warmup 1 "$size_runs" "$work" \
                    --restore "$state" "$work/state.json" -- "$adapter" state.json \
                    --- --restore "$state" "$work/state.json" \
                    -- "$tools/floor" "$report" "$out_bytes" state.json; then
                show am adapter "$report_bytes"
                show fm floor "$report_bytes"
                printf '  ratio    median %sx, min %sx; adapter peak RSS %sx report size\n' \
                    "$(ratio "${am[wall_median_us]}" "${fm[wall_median_us]}")" \
                    "$(ratio "${am[wall_min_us]}" "${fm[wall_min_us]}")" \
                    "$(ratio $(( am[rss_max_kb] * 1024 )) "$report_bytes")"
                a_med[$key]=${am[wall_median_us]} a_min[$key]=${am[wall_min_us]}
                f_med[$key]=${fm[wall_median_us]} f_min[$key]=${fm[wall_min_us]}
                a_rss[$key]=$(( am[rss_max_kb] * 1024 ))
            else
                echo "  run failed (see above)"
            fi
        done
        rm -f "$work/state.json"
    done
done

# --- codec micro-benchmarks ----------------------------------------------------

codec_bench=$build/bench/codec_bench
if [[ $want_codec == 1 && -x $codec_bench ]]; then
    for kind in "${kinds[@]}"; do
        echo
        echo "== codec_bench on the $kind 100 MB report"
        CODEC_BENCH_REPORT=$data/report-$kind-100.json "$codec_bench" --benchmark_min_time="$min_time" ||
            { echo "bench: codec_bench failed" >&2; failed=1; }
    done
fi

# --- targets, judged on the minimums -------------------------------------------

for kind in "${kinds[@]}"; do
    for n in 100 10; do
        for mode in "${modes[@]}"; do
            key=$kind,$mode,$n
            label="$kind $n MB, ${mode_label[$mode]}: adapter / floor"
            aim=-
            (( n == 100 )) && aim=200
            if [[ -n ${a_med[$key]:-} ]]; then
                verdict "$label" 250 "$aim" "${a_min[$key]}" "${f_min[$key]}" "${a_med[$key]}" "${f_med[$key]}"
            else
                not_measured "$label"
            fi
        done
    done
    if [[ $want500 == 1 ]]; then
        # (a500 / a100) / (f500 / f100), as one fraction.
        for mode in "${modes[@]}"; do
            k5=$kind,$mode,500 k1=$kind,$mode,100
            label="$kind ${mode_label[$mode]}: 500/100 time, adapter / floor"
            if [[ -n ${a_med[$k5]:-} && -n ${a_med[$k1]:-} ]]; then
                verdict "$label" 110 - \
                    $(( a_min[$k5] * f_min[$k1] )) $(( a_min[$k1] * f_min[$k5] )) \
                    $(( a_med[$k5] * f_med[$k1] )) $(( a_med[$k1] * f_med[$k5] ))
            else
                not_measured "$label"
            fi
        done
    fi
    for n in "${sizes[@]}"; do
        (( n >= 100 )) || continue
        label="$kind $n MB: peak RSS / report size"
        peak=0
        for mode in "${modes[@]}"; do
            (( ${a_rss[$kind,$mode,$n]:-0} > peak )) && peak=${a_rss[$kind,$mode,$n]}
        done
        if (( peak > 0 )); then
            verdict "$label" 180 150 "$peak" "${report_size[$kind,$n]}"
        else
            not_measured "$label"
        fi
    done
done
for mode in "${modes[@]}"; do
    label="start-up, comments disabled / empty, ${mode_label[$mode]}"
    if [[ -n ${a_med[,$mode,off]:-} ]]; then
        verdict "$label" 200 - "${a_min[,$mode,off]}" "${f_min[,$mode,off]}" "${a_med[,$mode,off]}" "${f_med[,$mode,off]}"
    else
        not_measured "$label"
    fi
done

# --- summary -------------------------------------------------------------------

echo
echo "== summary: medians, minimums in brackets"
row() { printf '%-6s %-8s %-8s %21s %21s %15s %9s %10s\n' "$@"; }
row kind CPUs report adapter floor ratio "peak RSS" RSS/report
for kind in "${kinds[@]}"; do
    for mode in "${modes[@]}"; do
        for n in "${sizes[@]}"; do
            key=$kind,$mode,$n
            if [[ -z ${a_med[$key]:-} ]]; then
                row "$kind" "${mode_label[$mode]}" "$n MB" failed - - - -
                continue
            fi
            row "$kind" "${mode_label[$mode]}" "$n MB" \
                "$(ms "${a_med[$key]}") ($(ms "${a_min[$key]}"))" \
                "$(ms "${f_med[$key]}") ($(ms "${f_min[$key]}"))" \
                "$(ratio "${a_med[$key]}" "${f_med[$key]}")x ($(ratio "${a_min[$key]}" "${f_min[$key]}")x)" \
                "$(mb "${a_rss[$key]}")" "$(ratio "${a_rss[$key]}" "${report_size[$kind,$n]}")x"
        done
    done
done
for mode in "${modes[@]}"; do
    [[ -n ${a_med[,$mode,off]:-} ]] || continue
    row - "${mode_label[$mode]}" start-up \
        "$(ms "${a_med[,$mode,off]}") ($(ms "${a_min[,$mode,off]}"))" \
        "$(ms "${f_med[,$mode,off]}") ($(ms "${f_min[,$mode,off]}"))" \
        "$(ratio "${a_med[,$mode,off]}" "${f_med[,$mode,off]}")x ($(ratio "${a_min[,$mode,off]}" "${f_min[,$mode,off]}")x)" - -
done
echo "(start-up: the adapter with review comments disabled, against an empty program in the floor column)"
for kind in "${kinds[@]}"; do
    for mode in "${modes[@]}"; do
        k5=$kind,$mode,500 k1=$kind,$mode,100
        [[ -n ${a_med[$k5]:-} && -n ${a_med[$k1]:-} ]] || continue
        printf '%s %s: 500 MB / 100 MB time, adapter %sx (%sx), floor %sx (%sx)\n' "$kind" "${mode_label[$mode]}" \
            "$(ratio "${a_med[$k5]}" "${a_med[$k1]}")" "$(ratio "${a_min[$k5]}" "${a_min[$k1]}")" \
            "$(ratio "${f_med[$k5]}" "${f_med[$k1]}")" "$(ratio "${f_min[$k5]}" "${f_min[$k1]}")"
    done
done

echo
printf '%-52s %9s %8s %8s %6s  %s\n' "target (judged on the minimum)" min median limit aim result
printf '%s\n' "${summary[@]}"
echo "bench: took $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s; load average now $(load)"
if (( failed )); then
    echo "bench: a run failed; the figures above are incomplete" >&2
    exit 1
fi
exit 0
