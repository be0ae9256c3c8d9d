#!/usr/bin/env bash
# The warehouse plan view in the desktop window, in a virtual X display.
#
#   tests/app/desktop_plan.sh <path-to-orlu-psi>
#
# With throw-away home and data folders, desktop_plan_flow.js makes a book
# with a shelf of four boxes in four states and opens the plan view; this
# script then
#   - double-clicks the box holding stock with the real pointer, which lists
#     the box's stock;
#   - closes that list with the pointer, after which the page checks that the
#     3-D mode takes the same cells;
#   - the main window has its full size (1280x832) on this 1280x900 screen.
# Screenshots: ${ARTIFACT_DIR:-/tmp}/desktop-plan.png, desktop-plan-stock.png
# and desktop-plan-3d.png. Runs itself under xvfb-run when $DISPLAY is empty.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 <path-to-orlu-psi>" >&2
  exit 2
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

BIN=$(realpath "$1")
FLOW_SCRIPT=$(dirname "$(realpath "$0")")/desktop_plan_flow.js
ARTIFACTS=${ARTIFACT_DIR:-/tmp}
MAIN_TITLE='Orlu进销存'
WAIT_SECONDS=90

for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$ARTIFACTS"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orlu-desktop-plan.XXXXXX")
PIDS=()

# shellcheck source=desktop_env.sh
source "$(dirname "$(realpath "$0")")/desktop_env.sh"

trap 'kill_and_clear "$WORK/main"' EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$ARTIFACTS/desktop-plan-fail.png" 2>/dev/null || true
  if [[ -f "$WORK/main.err" ]]; then
    echo "---- last lines of main.err" >&2
    tail -n 20 "$WORK/main.err" >&2
  fi
  exit 1
}

isolate_home "$WORK"

ORLU_SMOKE_TAG="$WORK/main" ORLU_PSI_TRACE_CALLS=1 ORLU_PSI_TEST_OPS=1 ORLU_PSI_SMOKE_SCRIPT="$FLOW_SCRIPT" \
  "$BIN" >"$WORK/main.out" 2>"$WORK/main.err" &
MAIN_PID=$!
PIDS+=("$MAIN_PID")

# step PATTERN WHAT: waits for the page to report a step matching PATTERN.
step() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until grep -qaE "^\[note\] plan $1" "$WORK/main.err"; do
    grep -qa '^\[note\] plan FAIL' "$WORK/main.err" && fail "$2: $(grep -a '^\[note\] plan' "$WORK/main.err" | tail -n 1)"
    kill -0 "$MAIN_PID" 2>/dev/null || fail "the program ended before $2"
    ((SECONDS < deadline)) || fail "$2 did not happen within ${WAIT_SECONDS}s: $(grep -a '^\[note\] plan' "$WORK/main.err" | tail -n 1)"
    sleep 0.5
  done
}

# click_at PATTERN COUNT: clicks COUNT times where the last step matching PATTERN says.
click_at() {
  local at
  at=$(grep -aE "^\[note\] plan $1" "$WORK/main.err" | tail -n 1 | sed -E 's/.* at ([0-9]+),([0-9]+)$/\1 \2/')
  read -r PX PY <<<"$at"
  WINDOW_ID=$(xdotool search --all --onlyvisible --pid "$MAIN_PID" --name "^${MAIN_TITLE}\$" 2>/dev/null | head -n 1 || true)
  [[ -n "$WINDOW_ID" ]] || fail "no window titled '$MAIN_TITLE'"
  eval "$(xdotool getwindowgeometry --shell "$WINDOW_ID")"
  xdotool mousemove $((X + PX)) $((Y + PY)) click --repeat "$2" --delay 80 1
}

step 'cell at ' 'the plan view with four cells'
import -window root "$ARTIFACTS/desktop-plan.png"
# A screen that holds it gets the main window at its full 1280x832.
WINDOW_ID=$(xdotool search --all --onlyvisible --pid "$MAIN_PID" --name "^${MAIN_TITLE}\$" 2>/dev/null | head -n 1 || true)
[[ -n "$WINDOW_ID" ]] || fail "no window titled '$MAIN_TITLE'"
eval "$(xdotool getwindowgeometry --shell "$WINDOW_ID")"
[[ "${WIDTH}x${HEIGHT}" == "1280x832" ]] || fail "the main window is ${WIDTH}x${HEIGHT} on a 1280x900 screen, expected 1280x832"
click_at 'cell at ' 2
step 'stock shown' "the stocked cell's stock after a double click"
import -window root "$ARTIFACTS/desktop-plan-stock.png"
click_at 'stock shown' 1
step 'done' 'the 3-D mode'
import -window root "$ARTIFACTS/desktop-plan-3d.png"
grep -qa '^\[bind\] PsiIndustryCall$' "$WORK/main.err" || fail "the page never called the warehousing actions"
if grep -h -- '-CRITICAL \*\*' "$WORK/main.err" >&2; then
  fail "GTK/GLib reported critical errors (above)"
fi
echo "PASS: the plan view in the desktop window shows four cell states, lists a cell's stock on a double click and draws the same cells in 3-D (screenshots: $ARTIFACTS/desktop-plan*.png)"
