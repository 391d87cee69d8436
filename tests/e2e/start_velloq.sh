#!/usr/bin/env bash
# Starts the real program under Xvfb: the welcome window is mapped and not blank, and closing
# it ends the process cleanly. Then a file given on the command line is edited with Ctrl+E,
# typed into and saved with Ctrl+S, and keeps its byte-order mark and CR LF line ends.
set -euo pipefail
if [ -z "${VELLOQ_UNDER_XVFB:-}" ]; then
    export VELLOQ_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$@"
fi
velloq=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
window="/usr/bin/python3 $here/x11_window.py"

export LANGUAGE=en_US LC_ALL=C.UTF-8 HOME="$work" XDG_RUNTIME_DIR="$work"
# The welcome document.
"$velloq" > "$work/welcome.log" 2>&1 &
pid=$!
$window wait "Welcome to Velloq — Velloq"
sleep 1
import -window root "$work/welcome.png"
colors=$(convert "$work/welcome.png" -format %k info:)
if [ "$colors" -lt 16 ]; then
    echo "the window looks blank ($colors colours)" >&2
    exit 1
fi
$window close "Welcome to Velloq — Velloq"
wait "$pid" || { echo "velloq did not end cleanly" >&2; cat "$work/welcome.log" >&2; exit 1; }

# Edit and save a file with a byte-order mark and CR LF line ends.
printf '\xef\xbb\xbf# Notes\r\n\r\nSome text.\r\n' > "$work/notes.md"
"$velloq" "$work/notes.md" > "$work/notes.log" 2>&1 &
pid=$!
$window wait "notes.md — Velloq"
sleep 1
xdotool key ctrl+e
sleep 0.5
xdotool type --delay 20 "Hi "
sleep 0.5
xdotool key ctrl+s
sleep 0.5
$window close "notes.md — Velloq"
wait "$pid" || { echo "velloq did not end cleanly after saving" >&2; cat "$work/notes.log" >&2; exit 1; }
expected=$(printf '\xef\xbb\xbfHi # Notes\r\n\r\nSome text.\r\n' | od -An -tx1)
actual=$(od -An -tx1 < "$work/notes.md")
if [ "$expected" != "$actual" ]; then
    echo "the saved file differs:" >&2
    echo "expected $expected" >&2
    echo "actual   $actual" >&2
    exit 1
fi
echo "velloq started, showed its window, saved in the file's own form and ended cleanly"
