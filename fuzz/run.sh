#!/usr/bin/env bash
# Runs fuzz targets of a built fuzz tree, in parallel, each for SECONDS on a
# fresh copy of its seed corpus (new inputs never land in the source tree).
# Fails when any target reports a finding; its input is kept in
# <build>/fuzz/findings/.
#   fuzz/run.sh <build dir> <seconds> [target ...]   (default: every target)
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(check_fuzz scan_fuzz state_fuzz report_fuzz options_fuzz format_issue_fuzz type_name_fuzz
           decode_fuzz)
fi

work="$build/fuzz/work"
findings="$build/fuzz/findings"
mkdir -p "$findings"
pids=()
for t in "${targets[@]}"; do
  exe="$build/fuzz/$t"
  [ -x "$exe" ] || { echo "$t: not built ($exe)"; exit 1; }
  corpus="$work/$t"
  rm -rf "$corpus" && mkdir -p "$corpus"
  cp "$here/corpus/$t"/* "$corpus"/
  dict=()
  case $t in
    check_fuzz | scan_fuzz | state_fuzz | report_fuzz | decode_fuzz) dict=(-dict="$here/json.dict") ;;
    options_fuzz) dict=(-dict="$here/options.dict") ;;
  esac
  # -rss_limit_mb: a 4 GiB ceiling turns a runaway allocation into a finding.
  "$exe" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len=32768 -print_final_stats=1 -artifact_prefix="$findings/$t-" >"$work/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "$work/$t.log" | awk '{print $2}') runs," \
      "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$work/$t.log" | tail -1), no finding"
  else
    status=1
    echo "$t: FINDING (log: $work/$t.log)"
    grep -E 'ERROR|property violated|Test unit written' "$work/$t.log" | head -5
  fi
done
exit $status
