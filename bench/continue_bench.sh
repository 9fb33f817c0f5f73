#!/usr/bin/env bash
# A send interrupted at 90 % and continued: over a home line (labd behind
# bench/line_proxy.py, 40 ms and 20 Mbit/s), COPIES copies of a 20 MP camera photo as
# 10x15 prints with `korvella-tool send` and 8 rows in flight; the send is killed
# (SIGKILL) once the lab holds 90 % of the photos, then `korvella-tool send --continue`
# finishes it. Prints, per run, the bytes the lab received from the continue against
# those of a whole new send, and the seconds of each; then the medians.
# Usage: bench/continue_bench.sh [RUNS [COPIES]]   (default 3 runs, 30 copies)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
copies="${2:-30}"

. bench/line_setup.sh
args=(--format 10x15 --in-flight 8)
for _ in $(seq "$copies"); do args+=("$photo"); done

wait_port() {
  for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return; sleep 0.1; done
}

# labd on a free port with its data in $1; sets labd_port.
start_labd() {
  labd_port=$(free_port)
  mkdir -p "$1"
  build-bench/labd/labd --port "$labd_port" --data "$1" --sessions-per-minute 0 2>"$1.log" &
  pids+=($!)
  wait_port "$labd_port"
}
# The line in front of labd; sets line_host and line_pid. Its byte count goes to $1.
start_line() {
  rm -f "$work/line-port"
  python3 bench/line_proxy.py 0 "127.0.0.1:$labd_port" 40 20 "$1" >"$work/line-port" \
    2>>"$work/line.log" &
  line_pid=$!
  pids+=("$line_pid")
  for _ in $(seq 50); do [ -s "$work/line-port" ] && break; sleep 0.1; done
  line_host="127.0.0.1:$(head -1 "$work/line-port")"
}
stop_line() { kill "$line_pid"; wait "$line_pid" 2>/dev/null || true; }
# Runs the tool with the user's folders in $work/user; prints its seconds.
timed_send() {
  local start end
  start=$(date +%s.%N)
  XDG_CONFIG_HOME="$work/user/config" XDG_CACHE_HOME="$work/user/cache" \
    "$tool" send --host "$line_host" "$@" >"$work/send.log" 2>&1 ||
    { echo "send failed:" >&2; tail -3 "$work/send.log" >&2; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%4s %12s %12s %8s %10s %10s\n' run new_bytes cont_bytes ratio new_s cont_s
: >"$work/ratios"; : >"$work/new"; : >"$work/cont"
for run in $(seq "$runs"); do
  rm -rf "$work/user"
  # A whole new send.
  start_labd "$work/lab-new-$run"
  start_line "$work/count-new"
  new_s=$(timed_send "${args[@]}")
  stop_line
  new_bytes=$(cat "$work/count-new")

  # The same send killed at 90 %, then continued.
  start_labd "$work/lab-cut-$run"
  start_line "$work/count-cut"
  XDG_CONFIG_HOME="$work/user/config" XDG_CACHE_HOME="$work/user/cache" \
    "$tool" send --host "$line_host" "${args[@]}" >"$work/cut.log" 2>&1 &
  send_pid=$!
  wanted=$(( (copies * 9 + 9) / 10 ))
  while kill -0 "$send_pid" 2>/dev/null; do
    held=$(find "$work/lab-cut-$run/photos" -type f 2>/dev/null | wc -l)
    [ "$held" -ge "$wanted" ] && break
    sleep 0.01
  done
  kill -9 "$send_pid" 2>/dev/null || true
  wait "$send_pid" 2>/dev/null || true
  stop_line
  start_line "$work/count-cont"
  cont_s=$(timed_send --continue "${args[@]}")
  stop_line
  cont_bytes=$(cat "$work/count-cont")
  ratio=$(echo "$cont_bytes / $new_bytes" | bc -l)
  printf '%4d %12d %12d %8.3f %10.2f %10.2f\n' "$run" "$new_bytes" "$cont_bytes" "$ratio" \
    "$new_s" "$cont_s"
  echo "$ratio" >>"$work/ratios"; echo "$new_s" >>"$work/new"; echo "$cont_s" >>"$work/cont"
done
printf 'median: continue / new bytes %.3f, seconds %.2f / %.2f\n' "$(median <"$work/ratios")" \
  "$(median <"$work/cont")" "$(median <"$work/new")"
