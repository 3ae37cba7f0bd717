#!/usr/bin/env bash
# Builds the readers' fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for the given seconds (default
# 60), seeded with the example files. A crash or a broken promise fails.
source "$(dirname "$0")/common.sh"
install_packages
SECONDS_TO_RUN="${1:-60}"
DIR="$ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$DIR" -DCMAKE_BUILD_TYPE=Debug \
  -DZEL_BUILD_FUZZ=ON -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCH=OFF -DZEL_BUILD_PLOT=OFF
cmake --build "$DIR" --target reader_fuzz -j"$(nproc)"
# New inputs go to a scratch corpus; the example folders only seed it.
CORPUS="$(mktemp -d)"
printf '\xef\xbb\xbf21 22\r\n' >"$CORPUS/mark"
printf '1 %0101d\n' 1 >"$CORPUS/long"
cd "$DIR"
"$DIR/fuzz/reader_fuzz" -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
  "$CORPUS" "$ROOT"/examples/*/
rm -rf "$CORPUS"
