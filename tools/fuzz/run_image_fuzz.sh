#!/bin/sh
# Builds the image decoder's libFuzzer target standalone with clang++
# (AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a
# bounded time on a generated seed corpus.
#
#   tools/fuzz/run_image_fuzz.sh [SECONDS [BUILD_DIR]]    (default 60 s, ./build-fuzz)
#
# Needs clang and libclang-rt-14-dev (tools/setup.sh installs both). A crash
# leaves crash-* files in the current folder; replay one with
#   BUILD_DIR/fuzz_image_decode crash-XXXX
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
out=${2:-$PWD/build-fuzz}
cxx=${CXX:-clang++}
mkdir -p "$out/corpus"

flags="-std=c++20 -g -O1 -I$root/src -I$root/tests"
$cxx $flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer \
  "$root/tools/fuzz/fuzz_image_decode.cpp" "$root/src/platform/image/decode.cpp" \
  "$root/src/platform/image/texture.cpp" "$root/src/platform/core/log.cpp" \
  -lpng -ljpeg -o "$out/fuzz_image_decode"

if [ -z "$(ls -A "$out/corpus")" ]; then
  $cxx $flags "$root/tools/fuzz/make_image_seeds.cpp" "$root/tests/support/image_fixtures.cpp" \
    -lpng -ljpeg -o "$out/make_image_seeds"
  "$out/make_image_seeds" "$out/corpus"
fi

# 64 KiB inputs are enough to reach every header and chunk path; the RSS
# limit leaves room for the largest allowed texture (64 MiB) under ASan.
exec "$out/fuzz_image_decode" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 "$out/corpus"
