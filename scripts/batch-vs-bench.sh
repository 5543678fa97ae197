#!/usr/bin/env bash
# The engine benchmark's soups run three ways, on the same cells for the
# same number of generations with the same kernel (the step's own choice, or
# TAMSO_KERNEL for all three): the benchmark itself (build/bench/engine_bench,
# its fastest of five runs), tamso-batch -b on the soup written to a file,
# and the explorer's @ on that file, typed into the real explorer in a
# private X server. Each is the fastest of its runs over a few rounds taken
# in turn, so that all three see the same load; then the three side by side
# with their ratios to the benchmark.
#   scripts/batch-vs-bench.sh [ROUNDS]   (default 2)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY_FOR_BATCH_VS_BENCH:-}" ]; then
  exec env DISPLAY_FOR_BATCH_VS_BENCH=1 "$root/scripts/with-xvfb.sh" "$0" "$@"
fi
rounds=${1:-2}
bench="$root/build/bench/engine_bench"
soup_file="$root/build/bench/engine_soup_file"
batch="$root/build/batch/tamso-batch"
at_timer="$root/build/bench/at_command_timer"
for program in "$bench" "$soup_file" "$batch" "$at_timer"; do
  [ -x "$program" ] || { echo "batch-vs-bench: $program is missing (make bench builds it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, side, generations: the engine benchmark's cases of the same names.
cases="soup1024 1024 1000
soup2048 2048 200"
filter="^($(echo "$cases" | awk '{ printf "%s%s", sep, $1; sep = "|" }'))/"

echo "$cases" | while read -r name side generations; do
  "$soup_file" "$side" "$work/$name.rle" || exit 1
done || exit 1

# Every figure goes into one file as "CASE WAY GENS_PER_S BOX_GENS_PER_S";
# the summary keeps the fastest of each.
figures="$work/figures"
: >"$figures"
for round in $(seq 1 "$rounds"); do
  "$bench" --no_activity --benchmark_filter="$filter" >"$work/bench.out" 2>/dev/null || exit 1
  grep '^kernel chosen:' "$work/bench.out" >"$work/kernel"
  awk '$2 ~ /^gens_per_s=/ { split($2, g, "="); split($3, b, "="); print $1, "bench", g[2], b[2] }' \
    "$work/bench.out" >>"$figures"
  while read -r name side generations; do
    for run in 1 2 3; do
      "$batch" -q -b -g "$generations" "$work/$name.rle" </dev/null >"$work/batch.out" || exit 1
      # Its box count per generation stands for the explorer's too: the
      # same cells make the same boxes.
      awk -v name="$name" '$1 ~ /^seconds=/ {
          split($2, g, "="); split($3, b, "="); print name, "batch", g[2], b[2] }' "$work/batch.out" >>"$figures"
    done
    boxes_per_generation=$(awk '$1 ~ /^seconds=/ { split($2, g, "="); split($3, b, "="); print b[2] / g[2] }' \
      "$work/batch.out")
    "$at_timer" "$work/$name.rle" "$generations" 2 </dev/null >"$work/at.out" || exit 1
    awk -v name="$name" -v gens="$generations" -v boxes="$boxes_per_generation" '$1 ~ /^seconds=/ {
        split($1, s, "="); print name, "explorer", gens / s[2], gens * boxes / s[2] }' "$work/at.out" >>"$figures"
  done <<<"$cases"
done

echo "same soup, same generations, $(cat "$work/kernel"); fastest of $rounds rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
awk '
  { key = $1 SUBSEP $2
    if (!(key in gens) || $3 > gens[key]) { gens[key] = $3; boxes[key] = $4 }
    if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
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
      # The same work: the same mean box count per generation (to the
      # rounding of the printed figures).
      bench_boxes = boxes[c, "bench"] / gens[c, "bench"]; batch_boxes = boxes[c, "batch"] / gens[c, "batch"]
      if (bench_boxes - batch_boxes > bench_boxes * 0.001 || batch_boxes - bench_boxes > bench_boxes * 0.001)
        printf "%s NOT THE SAME WORK: %.0f boxes a generation in the benchmark, %.0f in tamso-batch\n", c,
          bench_boxes, batch_boxes
    }
  }' "$figures"
