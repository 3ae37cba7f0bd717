#!/usr/bin/env bash
# Builds the suite and runs ZELA on the example files in a scratch folder,
# then shows the zel.txt it wrote. Nothing tracked is written.
source "$(dirname "$0")/common.sh"
install_packages
build "$ROOT/build" -DCMAKE_BUILD_TYPE=Release
DEMO="$(mktemp -d)"
cp "$ROOT"/examples/zela/*.txt "$DEMO"/
cd "$DEMO"
printf 'p1.txt\nf1.txt\np2.txt\nb1.txt\nb2.txt\n' | "$ROOT/build/five/zela/zela"
echo
echo "==== zel.txt written in $DEMO ===="
cat zel.txt
