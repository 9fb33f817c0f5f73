#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs every one docs/performance.md names: adding
# photos, storing a format list, print preparation inside one process (on real
# photographs from Debian packages), the upload of 100 photos against their
# preparation alone, the upload over a home line (bench/line_bench.sh), and print
# preparation against the usual tools
# (bench/prepare_bench.sh, RUNS times each; default 3).
# Usage: scripts/bench.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --parallel "$(nproc)" \
  --target add_files_bench add_folder_bench formats_reply_bench prepare_inprocess_bench upload_bench viewer_bench \
  viewer_keys_bench labd_load_bench transport_bench \
  korvella-tool labd

echo "== adding photos"
build-bench/bench/add_files_bench
echo "== adding a folder of 1000 photos: JPEGs alone, and of mixed kinds"
scripts/install-missing.sh libheif-examples
build-bench/bench/add_folder_bench 1000
echo "== storing a format list"
build-bench/bench/formats_reply_bench

# The photographs prepare_bench.sh uses too.
photos=(lomiri-wallpapers-20.04 mate-backgrounds)
scripts/install-missing.sh "${photos[@]}"
kleiber=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
storm=$(find /usr/share/backgrounds -name 'Storm.jpg' | head -1)
echo "== print preparation in one process"
build-bench/bench/prepare_inprocess_bench 1800 1200 "$runs" "$kleiber" "$storm"
build-bench/bench/prepare_inprocess_bench 5400 3600 "$runs" "$kleiber"

echo "== a photo with an embedded colour profile against the same file without it"
scripts/install-missing.sh libvips-tools colord-data
tagged=$(mktemp -d)
vips icc_transform "$kleiber" "$tagged/adobe.v" /usr/share/color/icc/colord/AdobeRGB1998.icc --embedded
vips copy "$tagged/adobe.v" "$tagged/untagged.jpg[Q=92,subsample-mode=on,strip]"
vips copy "$tagged/adobe.v" "$tagged/adobe-rgb.jpg[Q=92,subsample-mode=on]"
build-bench/bench/prepare_inprocess_bench 1800 1200 "$runs" "$tagged/untagged.jpg" "$tagged/adobe-rgb.jpg"
rm -rf "$tagged"

echo "== a 12 MP phone photo as HEIC against the same picture as JPEG, to a 10x15 print"
phone=$(mktemp -d)
vips thumbnail "$kleiber" "$phone/phone.v" 4240 --height 2832 --size force
vips copy "$phone/phone.v" "$phone/phone.png"
vips copy "$phone/phone.v" "$phone/phone.jpg[Q=92]"
heif-enc -q 65 -o "$phone/phone.heic" "$phone/phone.png" >/dev/null
build-bench/bench/prepare_inprocess_bench 1795 1205 "$runs" "$phone/phone.jpg" "$phone/phone.heic"
rm -rf "$phone"

echo "== the viewer's pictures"
build-bench/bench/viewer_bench "$runs" "$kleiber" "$storm"
build-bench/bench/viewer_keys_bench "$runs" "$kleiber"

echo "== the upload of 100 photos against preparing their prints alone"
build-bench/bench/upload_bench build-bench/labd/labd "$kleiber" 100
build-bench/bench/upload_bench build-bench/labd/labd "$kleiber" 100 8

echo "== the upload over a home line, one row after the other and 8 in flight"
bench/line_bench.sh "$runs" 8

echo "== print preparation against the usual tools"
bench/prepare_bench.sh "$runs"

echo "== the lab over TLS against plain HTTP"
build-bench/bench/transport_bench build-bench/labd/labd "$runs"

echo "== labd under load"
build-bench/bench/labd_load_bench build-bench/labd/labd 10
