#!/usr/bin/env bash
# Smoke test of the desktop program in a virtual X display.
#
#   tests/app/desktop_smoke.sh <path-to-orlu-psi>
#
# Checks, with a throw-away home and data folders:
#   - the main window "Orlu进销存" opens at 1280x832, or at what the screen
#     holds of that when the screen is smaller (1366x768 here), wholly on
#     screen, and the interface loads and reaches the back end (the page asks
#     PsiGetStartupMode on mount);
#   - the page is painted (its title bar is not a blank band);
#   - the page's stored data goes to $XDG_DATA_HOME/ORLU/webview;
#   - a new user creates a book from the launcher, sets its first password,
#     reaches the main window and opens a page (driven by desktop_flow.js),
#     the title bar showing its window buttons;
#   - a POS window ("--psi-pos=5") opens beside it and ends cleanly on SIGTERM;
#   - pressing and dragging the page's title bar moves the window;
#   - the page's close button ends the program with status 0;
#   - WebKit's helper processes end with the program, and GTK reports no
#     critical errors.
# Screenshots go to ${ARTIFACT_DIR:-/tmp}/desktop-smoke.png (and
# desktop-smoke-flow.png, desktop-smoke-pos.png). Runs itself under xvfb-run when $DISPLAY is empty.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 <path-to-orlu-psi>" >&2
  exit 2
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi

BIN=$(realpath "$1")
FLOW_SCRIPT=$(dirname "$(realpath "$0")")/desktop_flow.js
ARTIFACTS=${ARTIFACT_DIR:-/tmp}
MAIN_TITLE='Orlu进销存'
POS_TITLE='Orlu进销存 - POS 收银'
WAIT_SECONDS=60

for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
[[ -x "$BIN" ]] || { echo "FAIL: $BIN is not an executable" >&2; exit 1; }
mkdir -p "$ARTIFACTS"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orlu-desktop-smoke.XXXXXX")
PIDS=()

# shellcheck source=desktop_env.sh
source "$(dirname "$(realpath "$0")")/desktop_env.sh"

cleanup() {
  local pid
  for pid in $(tagged_processes "$WORK/main") $(tagged_processes "$WORK/pos"); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  for pid in "${PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 1 20); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.25
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$WORK"/*.err; do
    [[ -f "$log" ]] || continue
    echo "---- last lines of $(basename "$log")" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}

isolate_home "$WORK"

# start NAME ARGS...: starts the program; its pid goes to STARTED_PID.
# Variables set for the call (ORLU_PSI_SMOKE_SCRIPT=...) reach the program.
start() {
  local name=$1
  shift
  ORLU_SMOKE_TAG="$WORK/$name" ORLU_PSI_TRACE_CALLS=1 "$BIN" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  STARTED_PID=$!
  PIDS+=("$STARTED_PID")
}

# wait_for_window PID TITLE LOG: waits until the process shows a visible window
# with exactly that title and its page has called the back end; the window id
# goes to WINDOW_ID.
wait_for_window() {
  local pid=$1 title=$2 log=$3 deadline=$((SECONDS + WAIT_SECONDS))
  WINDOW_ID=
  while ((SECONDS < deadline)); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared ($title)"
    WINDOW_ID=$(xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    if [[ -n "$WINDOW_ID" ]] && grep -q '^\[bind\] PsiGetStartupMode$' "$log"; then
      return 0
    fi
    sleep 0.5
  done
  [[ -n "$WINDOW_ID" ]] || fail "no window titled '$title' within ${WAIT_SECONDS}s"
  fail "window '$title' appeared but its page never called PsiGetStartupMode"
}

# geometry ID: sets X, Y, WIDTH, HEIGHT of the window.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

# The screen's size; with no window manager its work area is the whole screen.
read -r SCREEN_WIDTH SCREEN_HEIGHT < <(xdotool getdisplaygeometry)
EXPECTED_SIZE="$((SCREEN_WIDTH < 1280 ? SCREEN_WIDTH : 1280))x$((SCREEN_HEIGHT < 832 ? SCREEN_HEIGHT : 832))"

# check_main_geometry WHEN: the main window has the expected size and lies
# wholly on the screen.
check_main_geometry() {
  geometry "$MAIN_ID"
  [[ "${WIDTH}x${HEIGHT}" == "$EXPECTED_SIZE" ]] ||
    fail "$1 the main window is ${WIDTH}x${HEIGHT} on a ${SCREEN_WIDTH}x${SCREEN_HEIGHT} screen, expected $EXPECTED_SIZE"
  ((X >= 0 && Y >= 0 && X + WIDTH <= SCREEN_WIDTH && Y + HEIGHT <= SCREEN_HEIGHT)) ||
    fail "$1 the main window (${WIDTH}x${HEIGHT} at $X,$Y) is not wholly on the ${SCREEN_WIDTH}x${SCREEN_HEIGHT} screen"
}

# wait_exit NAME PID SECONDS: waits for the process to end, checks it
# succeeded and that its WebKit helper processes followed it.
wait_exit() {
  local name=$1 pid=$2 deadline=$((SECONDS + $3)) status=0
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the program ($name, pid $pid) did not end within $3s"
    sleep 0.25
  done
  wait "$pid" || status=$?
  local rest=() p
  for p in "${PIDS[@]}"; do
    [[ "$p" == "$pid" ]] || rest+=("$p")
  done
  PIDS=("${rest[@]}")  # never signal a reaped (and possibly reused) pid
  ((status == 0)) || fail "the program ($name) ended with status $status"
  deadline=$((SECONDS + 10))
  while [[ -n "$(tagged_processes "$WORK/$name")" ]]; do
    ((SECONDS < deadline)) || fail "helper processes of $name still run 10s after it ended: $(tagged_processes "$WORK/$name")"
    sleep 0.25
  done
}

# ------------------------------------------------------------------ main window
ORLU_PSI_TEST_OPS=1 ORLU_PSI_SMOKE_SCRIPT="$FLOW_SCRIPT" start main
MAIN_PID=$STARTED_PID
wait_for_window "$MAIN_PID" "$MAIN_TITLE" "$WORK/main.err"
MAIN_ID=$WINDOW_ID
check_main_geometry "when opened"

SHOT="$ARTIFACTS/desktop-smoke.png"
# The page draws a title bar with an icon and text along the top: a blank or
# unpainted view is a single colour there. The first frame may take a moment.
deadline=$((SECONDS + 45))
while :; do
  import -window root "$SHOT"
  colours=$(convert "$SHOT" -crop "${WIDTH}x40+${X}+${Y}" +repage -format %k info:)
  ((colours < 8)) || break
  ((SECONDS < deadline)) || fail "the top of the window has $colours colour(s): the page did not paint (see $SHOT)"
  sleep 0.5
done

[[ -d "$XDG_DATA_HOME/ORLU/webview/storage" ]] || fail "WebKit keeps no data in $XDG_DATA_HOME/ORLU/webview"
[[ ! -e "$XDG_DATA_HOME/orlu-psi" ]] || fail "WebKit used its default data folder instead of ORLU/webview"

# ------------------------------------------- first use, driven inside the page
deadline=$((SECONDS + WAIT_SECONDS))
until grep -q '^\[note\] flow done$' "$WORK/main.err"; do
  if grep -q '^\[note\] flow FAIL' "$WORK/main.err"; then
    import -window root "$ARTIFACTS/desktop-smoke-flow.png"
    fail "the first-use flow failed: $(grep -a '^\[note\] flow' "$WORK/main.err" | tail -n 1)"
  fi
  ((SECONDS < deadline)) || fail "the first-use flow did not finish within ${WAIT_SECONDS}s: $(grep -a '^\[note\] flow' "$WORK/main.err" | tail -n 1)"
  sleep 0.5
done
import -window root "$ARTIFACTS/desktop-smoke-flow.png"
check_main_geometry "after the first-use flow"

# ------------------------------------------------------------------- POS window
start pos --psi-pos=5
POS_PID=$STARTED_PID
wait_for_window "$POS_PID" "$POS_TITLE" "$WORK/pos.err"
import -window root "$ARTIFACTS/desktop-smoke-pos.png"
kill -TERM "$POS_PID"
wait_exit pos "$POS_PID" 15

# ------------------------------------------------- drag and close the main window
# Press on the title bar, move by (+20, +30) and release: the window follows.
# The move begins when the page's WindowStartDrag call reaches the window, so
# the pointer waits for it before moving.
geometry "$MAIN_ID"
x0=$X y0=$Y
xdotool mousemove $((x0 + 400)) $((y0 + 20)) mousedown 1
deadline=$((SECONDS + 10))
until grep -q '^\[bind\] WindowStartDrag$' "$WORK/main.err"; do
  ((SECONDS < deadline)) || { xdotool mouseup 1; fail "pressing the title bar did not call WindowStartDrag"; }
  sleep 0.2
done
sleep 0.5
xdotool mousemove $((x0 + 410)) $((y0 + 35))
sleep 0.2
xdotool mousemove $((x0 + 420)) $((y0 + 50))
sleep 0.3
xdotool mouseup 1
deadline=$((SECONDS + 5))
while geometry "$MAIN_ID" && [[ "$X,$Y" != "$((x0 + 20)),$((y0 + 30))" ]]; do
  ((SECONDS < deadline)) ||
    fail "dragging the title bar moved the window from $x0,$y0 to $X,$Y, expected $((x0 + 20)),$((y0 + 30))"
  sleep 0.2
done

# The close button sits at the right end of the page's title bar.
xdotool mousemove $((X + WIDTH - 22)) $((Y + 20)) click 1
wait_exit main "$MAIN_PID" 15
grep -q '^\[bind\] Quit$' "$WORK/main.err" || fail "the program ended without the page calling Quit"

# GTK and GLib report misuse of their API as CRITICAL: none is acceptable.
if grep -h -- '-CRITICAL \*\*' "$WORK"/*.err >&2; then
  fail "GTK/GLib reported critical errors (above)"
fi

echo "PASS: desktop window, interface, first use, POS window, drag and close (screenshots: $SHOT, $ARTIFACTS/desktop-smoke-flow.png)"
