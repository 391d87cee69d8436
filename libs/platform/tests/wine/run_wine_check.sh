#!/usr/bin/env bash
# Runs the cross-compiled Windows check program under wine, without a display, in a private
# prefix. Usage: run_wine_check.sh CHECK_EXE PREFIX_DIR. Exit status 77 (skipped) only when
# wine or the cross-compiled program is missing.
set -u

exe=$1
prefix=$2
skipped=77

if ! command -v wine >/dev/null 2>&1 || ! command -v wineboot >/dev/null 2>&1; then
    echo "wine is not installed: skipped"
    exit $skipped
fi
if [ ! -f "$exe" ]; then
    echo "the mingw-w64 cross compiler was not found when the build was configured: skipped"
    exit $skipped
fi

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd) # wine wants an absolute prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
booted_marker="$prefix/.velloq-booted"

cleanup() { wineserver -k >/dev/null 2>&1 || true; }
trap cleanup EXIT

if [ ! -f "$booted_marker" ]; then
    echo "creating the wine prefix $prefix (once)"
    if ! wineboot -i >/dev/null 2>&1; then
        echo "FAIL wineboot -i"
        exit 1
    fi
    wineserver -w
    touch "$booted_marker"
fi

# Output goes through a file, not a pipe: the wine server and services that the first run
# starts inherit its output and would hold a pipe open until they exit.
output_file="$prefix/.velloq-check-output"
failures=0
check() {
    local what=$1
    shift
    if "$@" >"$output_file" 2>&1 </dev/null; then
        echo "ok   $what: $(tr '\n' ' ' <"$output_file")"
    else
        echo "FAIL $what: $(tr '\n' ' ' <"$output_file")"
        failures=$((failures + 1))
    fi
}

check "LANGID rule" wine "$exe" rules
check "zh_CN starts in Chinese" env LC_ALL=zh_CN.UTF-8 wine "$exe" start-language Chinese
check "zh_TW starts in Chinese" env LC_ALL=zh_TW.UTF-8 wine "$exe" start-language Chinese
check "en_US starts in English" env LC_ALL=en_US.UTF-8 wine "$exe" start-language English
check "ja_JP starts in English" env LC_ALL=ja_JP.UTF-8 wine "$exe" start-language English

check "AppsUseLightTheme=0" wine reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 0 /f
check "dark when AppsUseLightTheme is 0" wine "$exe" dark 1
check "AppsUseLightTheme=1" wine reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 1 /f
check "light when AppsUseLightTheme is 1" wine "$exe" dark 0
check "remove AppsUseLightTheme" wine reg delete "$personalize" /v AppsUseLightTheme /f
check "light when AppsUseLightTheme is missing" wine "$exe" dark 0
check "a change of AppsUseLightTheme is reported" wine "$exe" watch

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
exit 0
