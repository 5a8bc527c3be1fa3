#!/usr/bin/env bash
# Two release builds side by side: the engine's floor ratios (imageBench resize, full, damaged,
# each by wall and by CPU time) and the previews (thumbnailBench: large previews per second, the
# previews' peak memory), pinned to the same cores, the two alternating A,B in odd rounds and B,A
# in even ones, so that a drift of the machine's load falls on both alike.
#
#   bench/compareBuilds.sh BASE_BIN NEW_BIN [ROUNDS] [CPUS] [FILES]
#
# BASE_BIN and NEW_BIN are the build/release/bin folders of the two builds; ROUNDS defaults to 4,
# CPUS (taskset's list) to 0-3, FILES (imageBench's corpus) to 200. Every figure of every run is
# kept in compare-<date>/ beside the summary, which prints each figure's min / median / max for
# both builds and the new build's over the base's, paired by round.
set -euo pipefail
base="$1"
new="$2"
rounds="${3:-4}"
cpus="${4:-0-3}"
files="${5:-200}"
out="compare-$(date -u +%Y%m%dT%H%M%S)"
mkdir -p "$out"
uptime | tee "$out/uptime-start"

run() {
  local label="$1" bin="$2" round="$3"
  for only in resize full damaged; do
    taskset -c "$cpus" "$bin/imageBench" --files "$files" --no-peers --only "$only" \
      --work "/tmp/pelmor-compare-work-$label" >"$out/$label-$round-image-$only.txt" 2>&1
  done
  taskset -c "$cpus" "$bin/thumbnailBench" --work "/tmp/pelmor-compare-thumbs-$label" \
    >"$out/$label-$round-thumbnails.txt" 2>&1
  echo "$label round $round done: $(uptime)"
}

for round in $(seq 1 "$rounds"); do
  if (( round % 2 == 1 )); then
    run base "$base" "$round"; run new "$new" "$round"
  else
    run new "$new" "$round"; run base "$base" "$round"
  fi
done
# The peers once, for each build: the engine stays ahead of vipsthumbnail, GraphicsMagick and
# ImageMagick.
for label in base new; do
  bin="$base"; [[ "$label" == new ]] && bin="$new"
  taskset -c "$cpus" "$bin/imageBench" --files "$files" --only resize --work "/tmp/pelmor-compare-work-$label" \
    >"$out/$label-peers-resize.txt" 2>&1
  taskset -c "$cpus" "$bin/imageBench" --files "$files" --only full --work "/tmp/pelmor-compare-work-$label" \
    >"$out/$label-peers-full.txt" 2>&1
  grep -h '^ratio \(resize\|full\) ' "$out/$label-peers-resize.txt" "$out/$label-peers-full.txt" | sed "s/^/$label: /"
done
uptime | tee "$out/uptime-end"

# One figure of one run: its value, from the run's own printed line.
figure() {
  local file="$1" name="$2"
  case "$name" in
    resize|full|damaged) sed -n "s/^ratio floor pelmor $name \([0-9.]*\) (cpu \([0-9.]*\)).*/\1/p" "$file" ;;
    resize-cpu|full-cpu|damaged-cpu)
      sed -n "s/^ratio floor pelmor ${name%-cpu} \([0-9.]*\) (cpu \([0-9.]*\)).*/\2/p" "$file" ;;
    large) sed -n 's/^large thumbnails\/s pelmor \([0-9.]*\).*/\1/p' "$file" ;;
    photos) sed -n 's/^thumbnails\/s pelmor \([0-9.]*\).*/\1/p' "$file" ;;
    photos-cpu) sed -n 's/^cpu thumbnails pelmor \([0-9.]*\) s large .*/\1/p' "$file" ;;
    large-cpu) sed -n 's/^cpu thumbnails pelmor .* large \([0-9.]*\) s/\1/p' "$file" ;;
    peak) sed -n 's/^peak-mb thumbnails \([0-9.]*\)/\1/p' "$file" ;;
  esac
}

fileOf() {
  local label="$1" round="$2" name="$3"
  case "$name" in
    large|large-cpu|photos|photos-cpu|peak) echo "$out/$label-$round-thumbnails.txt" ;;
    *) echo "$out/$label-$round-image-${name%-cpu}.txt" ;;
  esac
}

stats() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) {print "-"; exit} printf "%.2f / %.2f / %.2f", v[1], (NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2), v[NR]}'; }

printf '| figure | base min / median / max | new min / median / max | new over base, paired |\n|---|---|---|---|\n'
for name in resize resize-cpu full full-cpu damaged damaged-cpu photos photos-cpu large large-cpu peak; do
  b=(); n=(); q=()
  for round in $(seq 1 "$rounds"); do
    bv="$(figure "$(fileOf base "$round" "$name")" "$name")"
    nv="$(figure "$(fileOf new "$round" "$name")" "$name")"
    [[ -n "$bv" ]] && b+=("$bv")
    [[ -n "$nv" ]] && n+=("$nv")
    [[ -n "$bv" && -n "$nv" ]] && q+=("$(awk -v a="$nv" -v b="$bv" 'BEGIN {printf "%.3f", a / b}')")
  done
  printf '| %s | %s | %s | %s |\n' "$name" "$(printf '%s\n' "${b[@]}" | stats)" "$(printf '%s\n' "${n[@]}" | stats)" \
    "$(printf '%s\n' "${q[@]}" | sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%.2f–%.2f", lo, hi}')"
done | tee "$out/summary.md"
