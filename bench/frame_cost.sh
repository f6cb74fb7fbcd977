#!/usr/bin/env bash
# The dashboard's frame (50 notifications, 1024 × 768) in instructions, all threads, counted by
# callgrind: each tab built, laid out and painted, per frame. With an earlier build tree beside
# this one, both are counted in one run, with this build's share of the earlier one's.
#   frame_cost.sh BUILD [EARLIER_BUILD]
set -euo pipefail
command -v valgrind >/dev/null || { echo "needs valgrind"; exit 1; }
count() { # build tab -> instructions per frame
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" "$1/bench/frame_instructions" "$2" >/dev/null 2>&1
  # The totals line: "totals: <Ir>" (one event, instructions), over all threads.
  local total
  total=$(grep -h '^totals:' "$out"* | awk '{s += $2} END {print s}')
  rm -f "$out"*
  echo $((total / 5))
}
for tab in overview inspect notifications; do
  now=$(count "$1" "$tab")
  line=$(printf 'frame      %-13s %11d instructions' "$tab" "$now")
  if [ -n "${2:-}" ] && [ -x "$2/bench/frame_instructions" ]; then
    before=$(count "$2" "$tab")
    line+=$(printf '   earlier %11d   (%s %% of it; goal for the Overview: 55 %%)' "$before" "$(awk -v a="$now" -v b="$before" 'BEGIN {printf "%.1f", a * 100 / b}')")
  fi
  echo "$line"
done
