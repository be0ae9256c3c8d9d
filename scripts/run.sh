#!/usr/bin/env bash
# Builds and starts the program: the desktop window when a display is
# available, otherwise the browser transport, which prints the address to open.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure-release.sh
echo "Building the program in build-release/ (a first build takes about 10 minutes on two cores; later ones rebuild only what changed)."
cmake --build build-release --target orlu-psi orlu-psi-serve
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build-release/orlu-psi "$@"
fi
echo "No display found: starting the browser version."
exec build-release/orlu-psi-serve "$@"
