#!/usr/bin/env bash
# The POS window of the desktop program in a virtual X display.
#
#   tests/app/desktop_pos.sh <path-to-orlu-psi> <path-to-orlu-psi-serve>
#
# With throw-away home and data folders: makes a book through the browser
# transport, starts "orlu-psi --psi-pos=<id>" once to park a cart in the
# page's local storage (desktop_pos_park.js), then again and checks that
#   - the parked cart is still listed (one website-data folder that outlives
#     the process);
#   - the window is titled "Orlu进销存 - POS 收银" and shows the sale screen
#     alone (driven by desktop_pos_flow.js);
#   - clicking the screen's exit button with the pointer ends the process
#     with status 0 after the page called Quit.
# Screenshot: ${ARTIFACT_DIR:-/tmp}/desktop-pos.png. Runs itself under
# xvfb-run when $DISPLAY is empty.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 <path-to-orlu-psi> <path-to-orlu-psi-serve>" >&2
  exit 2
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

BIN=$(realpath "$1")
SERVE=$(realpath "$2")
FLOW_SCRIPT=$(dirname "$(realpath "$0")")/desktop_pos_flow.js
PARK_SCRIPT=$(dirname "$(realpath "$0")")/desktop_pos_park.js
ARTIFACTS=${ARTIFACT_DIR:-/tmp}
POS_TITLE='Orlu进销存 - POS 收银'
WAIT_SECONDS=60

for tool in xdotool import curl; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$ARTIFACTS"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orlu-desktop-pos.XXXXXX")
PIDS=()

# shellcheck source=desktop_env.sh
source "$(dirname "$(realpath "$0")")/desktop_env.sh"

trap 'kill_and_clear "$WORK/pos"' EXIT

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

# ------------------------------------------------------- a book to sell from
"$SERVE" --port 0 >"$WORK/serve.out" 2>"$WORK/serve.err" &
SERVE_PID=$!
PIDS+=("$SERVE_PID")
deadline=$((SECONDS + WAIT_SECONDS))
until URL=$(grep -aoE 'http://127\.0\.0\.1:[0-9]+/\?token=[^ ]+' "$WORK/serve.out" | head -n 1) && [[ -n "$URL" ]]; do
  kill -0 "$SERVE_PID" 2>/dev/null || fail "orlu-psi-serve ended before printing its address"
  ((SECONDS < deadline)) || fail "orlu-psi-serve printed no address within ${WAIT_SECONDS}s"
  sleep 0.2
done
ORIGIN=${URL%%/\?*}
TOKEN=${URL##*token=}
ANSWER=$(curl -sS -X POST -H 'Content-Type: application/json' -H "X-Psi-Token: $TOKEN" \
  --data '[{"company_name":"桌面收银店","industry_type":"general"}]' "$ORIGIN/api/call/PsiCreateTenant")
BOOK_ID=$(printf '%s' "$ANSWER" | grep -oE '"id":[0-9]+' | head -n 1 | cut -d: -f2)
[[ -n "$BOOK_ID" ]] || fail "no book was made: $ANSWER"
kill -TERM "$SERVE_PID"
wait "$SERVE_PID" || true
PIDS=()

# ------------------------------------------- a first POS window parks a cart
ORLU_SMOKE_TAG="$WORK/pos" ORLU_PSI_TRACE_CALLS=1 ORLU_PSI_TEST_OPS=1 ORLU_PSI_SMOKE_SCRIPT="$PARK_SCRIPT" \
  "$BIN" "--psi-pos=$BOOK_ID" >"$WORK/park.out" 2>"$WORK/park.err" &
PARK_PID=$!
PIDS+=("$PARK_PID")
deadline=$((SECONDS + WAIT_SECONDS))
while kill -0 "$PARK_PID" 2>/dev/null; do
  grep -qsa '^\[note\] park FAIL' "$WORK/park.err" && fail "parking: $(grep -a '^\[note\] park' "$WORK/park.err" | tail -n 1)"
  ((SECONDS < deadline)) || fail "the first POS window did not park a cart and end within ${WAIT_SECONDS}s"
  sleep 0.5
done
status=0
wait "$PARK_PID" || status=$?
PIDS=()
((status == 0)) || fail "the first POS window ended with status $status"
grep -qa '^\[note\] park stored$' "$WORK/park.err" || fail "the first POS window parked nothing"

# ------------------------------------------------------------------ POS window
ORLU_SMOKE_TAG="$WORK/pos" ORLU_PSI_TRACE_CALLS=1 ORLU_PSI_TEST_OPS=1 ORLU_PSI_SMOKE_SCRIPT="$FLOW_SCRIPT" \
  "$BIN" "--psi-pos=$BOOK_ID" >"$WORK/pos.out" 2>"$WORK/pos.err" &
POS_PID=$!
PIDS+=("$POS_PID")

deadline=$((SECONDS + WAIT_SECONDS))
WINDOW_ID=
until [[ -n "$WINDOW_ID" ]]; do
  kill -0 "$POS_PID" 2>/dev/null || fail "the POS window ended before it appeared"
  ((SECONDS < deadline)) || fail "no window titled '$POS_TITLE' within ${WAIT_SECONDS}s"
  WINDOW_ID=$(xdotool search --all --onlyvisible --pid "$POS_PID" --name "^${POS_TITLE}\$" 2>/dev/null | head -n 1 || true)
  sleep 0.5
done

until grep -qa '^\[note\] pos exit at ' "$WORK/pos.err"; do
  grep -qa '^\[note\] pos FAIL' "$WORK/pos.err" && {
    import -window root "$ARTIFACTS/desktop-pos.png"
    fail "the sale screen: $(grep -a '^\[note\] pos' "$WORK/pos.err" | tail -n 1)"
  }
  ((SECONDS < deadline)) || fail "the sale screen did not show within ${WAIT_SECONDS}s"
  sleep 0.5
done
import -window root "$ARTIFACTS/desktop-pos.png"
grep -qa '^\[bind\] PsiPosGetCurrentShift$' "$WORK/pos.err" || fail "the sale screen never asked for the current shift"

# Click the exit button where the page says it is.
AT=$(grep -a '^\[note\] pos exit at ' "$WORK/pos.err" | tail -n 1 | sed -E 's/.* at ([0-9]+),([0-9]+)$/\1 \2/')
read -r EX EY <<<"$AT"
eval "$(xdotool getwindowgeometry --shell "$WINDOW_ID")"
xdotool mousemove $((X + EX)) $((Y + EY)) click 1

deadline=$((SECONDS + 15))
while kill -0 "$POS_PID" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the POS window did not end within 15s of clicking its exit button"
  sleep 0.25
done
status=0
wait "$POS_PID" || status=$?
PIDS=()
((status == 0)) || fail "the POS window ended with status $status"
grep -qa '^\[bind\] Quit$' "$WORK/pos.err" || fail "the POS window ended without the page calling Quit"
if grep -h -- '-CRITICAL \*\*' "$WORK"/*.err >&2; then
  fail "GTK/GLib reported critical errors (above)"
fi
echo "PASS: POS window shows the sale screen alone and its exit button ends it (screenshot: $ARTIFACTS/desktop-pos.png)"
