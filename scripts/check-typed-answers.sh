#!/usr/bin/env bash
# Fails when a file of src/ outside src/app names the interface's answer
# envelope: one of the answer records src/app defines, the header defining it,
# or a helper that makes one. Every layer below the binding table answers
# typed values only.
#
#   scripts/check-typed-answers.sh [ROOT]   ROOT: the repository (default: this one)
#
# An answer record is a struct or class of src/app with a `bool success`
# member (the {success, message, ...} an operation answers), found in the
# sources of src/app, so that a new one is checked as soon as it is written.
# Only the folder src/app itself is left out: a folder named app deeper down
# (src/core/app) is searched like any other.
#
# Exit status: 0 when no file outside src/app names one, 1 when some do (each
# listed as file:line:text), 2 when the check itself cannot run (no src/app,
# no answer record found there, a file that cannot be read).
set -uo pipefail
root="${1:-$(dirname "$0")/..}"

fail() {
  echo "check-typed-answers: $*" >&2
  exit 2
}

[ -d "$root/src/app" ] || fail "no folder src/app in $root"
cd "$root" || fail "cannot enter $root"

# The helpers of src/app/psi_result.h that make the envelope from a typed value.
helpers=(to_psi_result to_psi_message)

# Each struct or class whose head ends on the line of its opening brace
# ("struct Name {", "struct Name final : Base {") and whose body declares
# `bool success` directly on a line of its own (as clang-format lays it out),
# printed as "file name". Braces are counted outside comments and string and
# character literals (raw ones included).
records_of() {
  awk '
    FNR == 1 { depth = 0; open = 0; raw = ""; block = 0 }
    {
      line = $0
      # The rest of a raw string literal or a block comment begun above.
      if (raw != "") {
        i = index(line, raw)
        if (i == 0) next
        line = substr(line, i + length(raw))
        raw = ""
      }
      if (block) {
        i = index(line, "*/")
        if (i == 0) next
        line = substr(line, i + 2)
        block = 0
      }
      while (match(line, /R"[^ ()\\\t"]*[(]/)) {
        close_raw = ")" substr(line, RSTART + 2, RLENGTH - 3) "\""
        after = substr(line, RSTART + RLENGTH)
        i = index(after, close_raw)
        if (i == 0) {
          raw = close_raw
          line = substr(line, 1, RSTART - 1)
          break
        }
        line = substr(line, 1, RSTART - 1) "\"\"" substr(after, i + length(close_raw))
      }
      gsub(/\\./, "", line)
      gsub(/"[^"]*"/, "\"\"", line)
      gsub(/'\''[^'\'']*'\''/, "", line)
      gsub(/\/[*]([^*]|[*]+[^*\/])*[*]+\//, " ", line)
      sub(/\/\/.*/, "", line)
      if (match(line, /\/[*]/)) {
        line = substr(line, 1, RSTART - 1)
        block = 1
      }
      if (open > 0 && depth == body[open] && line ~ /^[ \t]*bool[ \t]+success[ \t]*[=;{]/) found[open] = 1
      if (match(line, /(^|[^A-Za-z0-9_])(struct|class)[ \t]+[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*([ \t]+final)?([ \t]*:[^;{}]*)?[ \t]*[{]/)) {
        head = substr(line, RSTART, RLENGTH)
        sub(/^[^A-Za-z0-9_]*(struct|class)[ \t]+/, "", head)
        match(head, /^[A-Za-z0-9_:]*/)
        qualified = substr(head, 1, RLENGTH)
        sub(/^.*::/, "", qualified)
        open++
        name[open] = qualified
        found[open] = 0
        before = substr(line, 1, index(line, head) - 1)
        body[open] = depth + gsub(/[{]/, "{", before) - gsub(/[}]/, "}", before) + 1
      }
      depth += gsub(/[{]/, "{", line) - gsub(/[}]/, "}", line)
      while (open > 0 && depth < body[open]) {
        if (found[open]) print FILENAME, name[open]
        open--
      }
    }
  ' "$@"
}

listed="$(find src/app -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \))" || fail "cannot list src/app"
[ -n "$listed" ] || fail "no sources in src/app"
mapfile -t app_files < <(sort <<<"$listed")
found="$(records_of "${app_files[@]}")" || fail "cannot read the sources of src/app"
[ -n "$found" ] || fail "no answer record found in src/app"

names=()
headers=()
while read -r file name; do
  names+=("$name")
  case "$file" in *.h | *.hpp) headers+=("${file##*/}") ;; esac
done <<<"$found"
mapfile -t words < <(printf '%s\n' "${names[@]}" "${headers[@]}" "${helpers[@]}" | sort -u)

# Everything in src/ but the folder src/app.
searched=()
for entry in src/* src/.[!.]*; do
  [ -e "$entry" ] && [ "$entry" != src/app ] && searched+=("$entry")
done
if [ "${#searched[@]}" -gt 0 ]; then
  patterns=()
  for w in "${words[@]}"; do patterns+=(-e "$w"); done
  grep -rnwF "${patterns[@]}" -- "${searched[@]}"
  status=$?
  if [ "$status" -eq 0 ]; then
    echo "The files above name the interface's answer envelope outside src/app." >&2
    exit 1
  fi
  [ "$status" -eq 1 ] || fail "the search of src/ failed (grep status $status)"
fi
echo "${#names[@]} answer records of src/app (${names[*]}) named in src/app alone"
