#!/usr/bin/env bash
# The upload over a home internet line: labd on loopback behind bench/line_proxy.py (a
# round trip and a shared uplink rate), COPIES copies of a 20 MP camera photo sent as
# 10x15 prints with `korvella-tool send`, with one row in flight and with N. Prints the
# whole command's time against the line's own limit (the bytes the lab received over
# the uplink rate), medians of RUNS runs; and the same on bare loopback.
# Usage: bench/line_bench.sh [RUNS [N]]   (default 3 runs, N 8)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
n="${2:-8}"

. bench/line_setup.sh

# One send of COPIES rows, IN_FLIGHT at once, over a line of RTT ms and UP Mbit/s (RTT
# empty: bare loopback). Prints "seconds bytes".
one_run() {
  local copies=$1 in_flight=$2 rtt=$3 up=$4
  local data="$work/labd-$RANDOM" port proxy_port host
  mkdir -p "$data"
  port=$(free_port)
  build-bench/labd/labd --port "$port" --data "$data" --sessions-per-minute 0 2>"$data.log" &
  local labd_pid=$!
  pids+=("$labd_pid")
  for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
  host="127.0.0.1:$port"
  local proxy_pid=""
  if [ -n "$rtt" ]; then
    python3 bench/line_proxy.py 0 "$host" "$rtt" "$up" "$work/count" >"$work/proxy-port" &
    proxy_pid=$!
    pids+=("$proxy_pid")
    for _ in $(seq 50); do [ -s "$work/proxy-port" ] && break; sleep 0.1; done
    host="127.0.0.1:$(head -1 "$work/proxy-port")"
  fi
  local args=()
  for _ in $(seq "$copies"); do args+=("$photo"); done
  local start end
  start=$(date +%s.%N)
  XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    "$tool" send --host "$host" --format 10x15 --in-flight "$in_flight" "${args[@]}" \
    >"$work/send.log" 2>&1 || { echo "send failed:" >&2; tail -3 "$work/send.log" >&2; }
  end=$(date +%s.%N)
  local bytes=0
  if [ -n "$proxy_pid" ]; then
    kill "$proxy_pid"; wait "$proxy_pid" 2>/dev/null || true
    bytes=$(cat "$work/count")
    rm -f "$work/count" "$work/proxy-port"
  fi
  kill "$labd_pid"; wait "$labd_pid" 2>/dev/null || true
  rm -rf "$data" "$work/config" "$work/cache"
  echo "$(echo "$end - $start" | bc -l) $bytes"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-22s %6s %9s %9s %10s %8s\n' line copies in_flight seconds limit_s "÷ limit"
for line in "40 20" "100 10" "bare"; do
  set -- $line
  rtt="" up=""
  [ "$1" != bare ] && rtt=$1 up=$2
  for copies in 30 100; do
    for in_flight in 1 "$n"; do
      : >"$work/times"; bytes=0
      for _ in $(seq "$runs"); do
        read -r seconds bytes < <(one_run "$copies" "$in_flight" "$rtt" "$up")
        echo "$seconds" >>"$work/times"
      done
      t=$(median <"$work/times")
      if [ -n "$rtt" ]; then
        limit=$(echo "$bytes * 8 / ($up * 1000000)" | bc -l)
        printf '%-22s %6d %9d %9.2f %10.2f %8.2f\n' "${rtt} ms / ${up} Mbit/s" "$copies" \
          "$in_flight" "$t" "$limit" "$(echo "$t / $limit" | bc -l)"
      else
        printf '%-22s %6d %9d %9.2f %10s %8s\n' "loopback" "$copies" "$in_flight" "$t" - -
      fi
    done
  done
done
