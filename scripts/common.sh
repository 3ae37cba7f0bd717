# Shared by the demo and test scripts: install what the build needs on a
# Debian machine, then configure and build into build/.
set -eu

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PACKAGES="cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libpng-dev xvfb clang libclang-rt-14-dev"

install_packages() {
  local missing=""
  for p in $PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
  else
    echo "These packages are missing:$missing"
    echo "Install them as root with:"
    echo "  apt-get update && apt-get install -y$missing"
    exit 1
  fi
}

build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" "$@"
  cmake --build "$dir" -j"$(nproc)"
}
