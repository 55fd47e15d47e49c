#!/usr/bin/env bash
# Runs every fuzz target for a number of executions and records what happened in
# fuzz/RESULTS.md.
#
#   fuzz/run_fuzzers.sh [RUNS [SECONDS [JOBS]]]
#       (default 10000000 executions per parser, no time limit, one target at a time)
#
# With SECONDS each target also stops after that many seconds, and the table shows the executions
# it reached. JOBS targets run side by side.
# Builds the "fuzz" preset (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer),
# starts each target from its seed corpus in fuzz/corpus/<target>/ (new inputs go to a scratch
# copy, so the repository keeps only the small seeds), and writes one table row per target:
# executions, coverage (edges) and features at the end, findings (crash, leak, timeout, OOM).
# A target that feeds several parsers, chosen by its first input byte, gets RUNS times their
# number so that each parser sees about RUNS executions. TOVO_FUZZ_TARGETS="a_fuzz b_fuzz" runs only
# those targets; TOVO_FUZZ_RESULTS names another file for the table (a follow-up run beside the
# first one's table). TOVO_FUZZ_MAX_LEN caps the length of generated inputs (libFuzzer's -max_len),
# which keeps each execution cheap for parsers of short texts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
runs="${1:-10000000}"
seconds="${2:-0}"
parallel="${3:-1}"
jobs="$(nproc)"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

# Parsers per target (targets not listed feed one parser).
declare -A parsers=([text_parsers_fuzz]=5 [icon_resources_fuzz]=4 [import_readers_fuzz]=4)

results="${TOVO_FUZZ_RESULTS:-$root/fuzz/RESULTS.md}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The table so far: rewritten after every target, so a run stopped part way keeps what it did.
write_results() {
  {
    echo "# Fuzzing results"
    echo
    echo "Made by \`${TOVO_FUZZ_MAX_LEN:+TOVO_FUZZ_MAX_LEN=$TOVO_FUZZ_MAX_LEN }fuzz/run_fuzzers.sh $runs $seconds\` on $(date -u +%Y-%m-%d) ($(nproc) cores, $(clang --version | head -1))."
    [ "$seconds" -gt 0 ] && echo "Each target had at most $seconds s; where it reached fewer executions than asked for, the time ran out first."
    [ "$parallel" -gt 1 ] && echo "$parallel targets ran side by side."
    echo "Each target ran from its seed corpus in \`fuzz/corpus/\` under AddressSanitizer and"
    echo "UndefinedBehaviorSanitizer. \"parsers\" is how many parsers the target feeds (chosen by the"
    echo "first input byte); the executions are shared among them."
    echo
    echo "| target | parsers | executions | coverage (edges) | features | time | findings |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s' "$rows"
  } > "$results"
}

# One target: runs it and leaves its table row in $work/<target>.row.
run_target() {
  local exe="$1" name n total log began finding took execs cov ft
  name="$(basename "$exe")"
  n="${parsers[$name]:-1}"
  total=$((runs * n))
  mkdir -p "$work/$name" "fuzz/corpus/$name" "$work/$name-artifacts"
  cp -r "fuzz/corpus/$name/." "$work/$name/" 2>/dev/null || true
  log="$work/$name.log"
  began=$(date +%s)
  finding="none"
  if ! "$exe" -runs="$total" -max_total_time="$seconds" ${TOVO_FUZZ_MAX_LEN:+-max_len=$TOVO_FUZZ_MAX_LEN} \
         -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$work/$name-artifacts/" "$work/$name" >"$log" 2>&1; then
    finding="$(grep -m1 -oE 'ERROR: (libFuzzer|AddressSanitizer|UndefinedBehaviorSanitizer): [a-z-]+|SUMMARY: .*|deadly signal|timeout|out-of-memory' "$log" || echo 'failed')"
    for a in "$work/$name-artifacts/"*; do
      [ -f "$a" ] && cp "$a" "fuzz/findings-$name-$(basename "$a")"
    done
  fi
  took=$(( $(date +%s) - began ))
  execs="$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')"
  cov="$(grep -oE '#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE).*cov: [0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+' | grep -oE '[0-9]+' || echo '?')"
  ft="$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo '?')"
  # Targets that feed several readers print how many runs each got.
  per="$(grep -m1 -E '^(import readers|icon readers|text parsers):' "$log" | sed 's/^[^:]*: //' || true)"
  echo "| $name | $n | $execs${per:+ ($per)} | $cov | $ft | ${took} s | $finding |" >"$work/$name.row"
  echo "fuzz: $name: $execs executions${per:+ ($per)}, cov $cov, ft $ft, ${took} s, findings: $finding"
  [ "$finding" = "none" ]
}

collect() {
  rows="$(cat "$work"/*.row 2>/dev/null || true)"
  [ -n "$rows" ] && rows+=$'\n'
  write_results
}

rows=""
status=0
running=0
for exe in build/fuzz/fuzz/*_fuzz; do
  if [ -n "${TOVO_FUZZ_TARGETS:-}" ] && [[ " $TOVO_FUZZ_TARGETS " != *" $(basename "$exe") "* ]]; then
    continue
  fi
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
    collect
  fi
  run_target "$exe" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
  collect
done

echo "fuzz: results in $results"
exit "$status"
