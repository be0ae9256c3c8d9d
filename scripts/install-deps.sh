#!/usr/bin/env bash
# Installs what building and testing need, and nothing that is already there:
# Debian packages (as root) and the interface's npm packages from the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build ccache lld pkg-config git clang-format
  libsqlite3-dev nlohmann-json3-dev libssl-dev libcurl4-openssl-dev zlib1g-dev libcrypt-dev
  libre2-dev libcpp-httplib-dev libcsv-dev libfmt-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick fonts-droid-fallback chromium chromium-headless-shell sqlite3
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages need root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The interface's packages: npm ci whenever the lock file changed.
lock_sum=$(sha256sum frontend/package-lock.json | cut -d' ' -f1)
stamp=frontend/node_modules/.orlu-lock-sum
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_sum" ]; then
  (cd frontend && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
  echo "$lock_sum" >"$stamp"
fi
