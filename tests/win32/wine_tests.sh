#!/usr/bin/env bash
# Runs the tests of the Windows build (build/windows) under Wine, all inside one virtual X server:
# the prefix boot, the unit tests and the program tests. The exit status is ctest's.
#
# Why everything runs inside the X server: Wine draws every window of a prefix through one desktop
# process ("explorer.exe /desktop"). The first Wine program that needs it starts it with that
# program's environment, and it stays until a few seconds after its last program has ended. Started
# without DISPLAY (by the prefix boot, or by tests run outside the X server) it has no display
# driver, and every window created while it lives fails ("Application tried to create a window, but
# no driver could be loaded"): tovo.exe then ends with "cannot create the panel window". A new
# prefix made it likely, since the boot started that desktop just before the program tests.
#
# WINEPREFIX names the prefix (made and booted when it is new). WINEDEBUG and WINEDLLOVERRIDES are
# taken as given, by default quiet and without Mono or Gecko (the tests need neither, and their
# installers would wait on a dialog).
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root" || exit 1

if [ -z "${TOVO_WINE_TESTS_DISPLAY:-}" ]; then
  TOVO_WINE_TESTS_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the tests}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES-mscoree,mshtml=}"

# A server of this prefix left from an interrupted run may hold a desktop on another display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true' EXIT

# One server for the whole run; each Wine program would otherwise start and stop its own.
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true
# The boot sets a new prefix up and starts the prefix's services, which live as long as the server:
# started by a test instead, they would hold ctest's output pipe open until its time-out.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 </dev/null || true
  # A crashing test must fail, not wait on the crash dialog.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ \
    /d '' /f >/dev/null 2>&1 </dev/null || true
else
  wineboot >/dev/null 2>&1 </dev/null || true
fi

LC_ALL=C.UTF-8 ctest --preset windows
