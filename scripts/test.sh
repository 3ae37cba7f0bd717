#!/usr/bin/env bash
# Builds the suite with its tests and runs them all.
source "$(dirname "$0")/common.sh"
install_packages
build "$ROOT/build" -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$ROOT/build" --output-on-failure -j"$(nproc)"
