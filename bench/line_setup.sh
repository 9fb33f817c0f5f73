# Sourced by the benchmarks that send over a home line (line_bench.sh,
# continue_bench.sh): the packages, a Release build of korvella-tool and labd, a work
# folder that goes with the processes started into pids, the photo sent and the tool.
scripts/install-missing.sh lomiri-wallpapers-20.04 python3 bc
scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --parallel "$(nproc)" --target korvella-tool labd >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
photo=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
tool=build-bench/tools/korvella-tool

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
