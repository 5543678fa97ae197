#!/usr/bin/env bash
# The engine benchmark's soups run three ways, on the same cells for the
# same number of generations with the same kernel (the step's own choice, or
# TAMSO_KERNEL for all three): the benchmark itself (build/bench/engine_bench,
# five runs in one process), tamso-batch -b on the soup written to a file
# (five processes), and the explorer's @ on that file, typed into the real
# explorer in a private X server (five starts). The rounds take the three in
# turn, so that all see the same load, and each figure is the fastest of its
# runs in all rounds: as many runs of each, since the fastest of more runs
# of a noisy machine is faster. Then the three side by side with their
# ratios to the benchmark, and a warning for any run that did other work.
#   scripts/batch-vs-bench.sh [ROUNDS]   (default 3)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY_FOR_BATCH_VS_BENCH:-}" ]; then
  exec env DISPLAY_FOR_BATCH_VS_BENCH=1 "$root/scripts/with-xvfb.sh" "$0" "$@"
fi
rounds=${1:-3}
bench="$root/build/bench/engine_bench"
soup_file="$root/build/bench/engine_soup_file"
batch="$root/build/batch/tamso-batch"
at_timer="$root/build/bench/at_command_timer"
for program in "$bench" "$soup_file" "$batch" "$at_timer"; do
  [ -x "$program" ] || { echo "batch-vs-bench: $program is missing (make bench builds it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, side, generations: the engine benchmark's cases of the same names
# (the "NOT THE SAME WORK" check below says when they no longer match).
cases="soup1024 1024 1000
soup2048 2048 200"
filter="^($(echo "$cases" | awk '{ printf "%s%s", sep, $1; sep = "|" }'))/"

echo "$cases" | while read -r name side generations; do
  "$soup_file" "$side" "$work/$name.rle" || exit 1
done || exit 1

# Every figure goes into one file as "CASE WAY ROUND GENS_PER_S
# BOX_GENS_PER_S"; the summary keeps the fastest of each.
figures="$work/figures"
: >"$figures"
: >"$work/warnings"
for round in $(seq 1 "$rounds"); do
  "$bench" --no_activity --benchmark_filter="$filter" >"$work/bench.out" 2>/dev/null || exit 1
  grep '^kernel chosen:' "$work/bench.out" >"$work/kernel"
  awk -v round="$round" '$2 ~ /^gens_per_s=/ {
      split($2, g, "="); split($3, b, "="); print $1, "bench", round, g[2], b[2] }' "$work/bench.out" >>"$figures"
  while read -r name side generations; do
    for run in 1 2 3 4 5; do
      "$batch" -q -b -g "$generations" "$work/$name.rle" </dev/null >"$work/batch.out" || exit 1
      awk -v name="$name" -v round="$round" '$1 ~ /^seconds=/ {
          split($2, g, "="); split($3, b, "="); print name, "batch", round, g[2], b[2] }' "$work/batch.out" >>"$figures"
    done
    # The explorer's box count per generation is tamso-batch's: the same
    # cells make the same boxes, as the bounds it ends with show.
    boxes_per_generation=$(awk '$1 ~ /^seconds=/ { split($2, g, "="); split($3, b, "="); print b[2] / g[2] }' \
      "$work/batch.out")
    batch_bounds=$(grep -o 'bbox=[^ ]*' "$work/batch.out")
    "$at_timer" "$work/$name.rle" "$generations" 5 </dev/null >"$work/at.out" || exit 1
    awk -v name="$name" -v round="$round" -v gens="$generations" -v boxes="$boxes_per_generation" '
      $1 ~ /^seconds=/ { split($1, s, "="); print name, "explorer", round, gens / s[2], gens * boxes / s[2] }' \
      "$work/at.out" >>"$figures"
    grep -v -- " $batch_bounds\$" "$work/at.out" |
      sed "s/^.* bbox=/$name NOT THE SAME WORK: the explorer's @ ended with bbox=/; s/\$/, tamso-batch with $batch_bounds/" \
        >>"$work/warnings"
  done <<<"$cases"
done

echo "same soup, same generations, $(cat "$work/kernel"); fastest of $rounds rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
awk '
  { key = $1 SUBSEP $2; round_key = key SUBSEP $3
    if (!(key in gens) || $4 > gens[key]) { gens[key] = $4; boxes[key] = $5 }
    if (!(round_key in round_best) || $4 > round_best[round_key]) round_best[round_key] = $4
    if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
    if ($3 > rounds) rounds = $3 }
  # How far the fastest run of one round fell below the fastest of all:
  # what the same program on the same work varies by, the noise.
  function spread(c, way,  r, slowest) {
    slowest = gens[c, way]
    for (r = 1; r <= rounds; r++) if (round_best[c, way, r] < slowest) slowest = round_best[c, way, r]
    return 1 - slowest / gens[c, way]
  }
  END {
    printf "%-10s %14s %14s %14s %12s %15s\n", "gen/s", "make bench", "tamso-batch -b", "explorer @", "batch/bench", "explorer/bench"
    for (i = 1; i <= n; i++) {
      c = order[i]; b = gens[c, "bench"]
      printf "%-10s %14.0f %14.0f %14.0f %12.2f %15.2f\n", c, b, gens[c, "batch"], gens[c, "explorer"],
        gens[c, "batch"] / b, gens[c, "explorer"] / b
    }
    for (i = 1; i <= n; i++) {
      c = order[i]
      printf "%s bench_box_gens_per_s=%.0f batch_box_gens_per_s=%.0f explorer_box_gens_per_s=%.0f\n", c,
        boxes[c, "bench"], boxes[c, "batch"], boxes[c, "explorer"]
      printf "%s batch_over_bench=%.2f explorer_over_bench=%.2f\n", c,
        boxes[c, "batch"] / boxes[c, "bench"], boxes[c, "explorer"] / boxes[c, "bench"]
      if (rounds > 1)
        printf "%s round_to_round_spread bench=%.2f batch=%.2f explorer=%.2f\n", c,
          spread(c, "bench"), spread(c, "batch"), spread(c, "explorer")
      # The same work: the same mean box count per generation (to the
      # rounding of the printed figures).
      bench_boxes = boxes[c, "bench"] / gens[c, "bench"]; batch_boxes = boxes[c, "batch"] / gens[c, "batch"]
      if (bench_boxes - batch_boxes > bench_boxes * 0.001 || batch_boxes - bench_boxes > bench_boxes * 0.001)
        printf "%s NOT THE SAME WORK: %.0f boxes a generation in the benchmark, %.0f in tamso-batch\n", c,
          bench_boxes, batch_boxes
    }
  }' "$figures"
cat "$work/warnings"
