# shellcheck shell=bash
# Shared steps of the desktop tests, sourced by desktop_*.sh.

# tagged_processes TAG: pids of the processes started with ORLU_SMOKE_TAG=TAG,
# including WebKit's helper processes, which inherit the environment.
tagged_processes() {
  { grep -lszxF "ORLU_SMOKE_TAG=$1" /proc/[0-9]*/environ || true; } | sed -E 's|^/proc/([0-9]+)/environ$|\1|'
}

# isolate_home WORK: throw-away home, data, cache, configuration and runtime
# folders below WORK for the program and WebKit.
isolate_home() {
  export HOME="$1/home" APPDATA="$1/appdata"
  export XDG_DATA_HOME="$1/data" XDG_CACHE_HOME="$1/cache" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/run"
  export GSETTINGS_BACKEND=memory
  mkdir -p "$HOME" "$APPDATA" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# kill_and_clear TAG...: kills the processes of each tag and those in PIDS,
# then removes WORK. Meant for the EXIT trap.
kill_and_clear() {
  local tag pid
  for tag in "$@"; do
    for pid in $(tagged_processes "$tag"); do
      kill -KILL "$pid" 2>/dev/null || true
    done
  done
  for pid in "${PIDS[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
