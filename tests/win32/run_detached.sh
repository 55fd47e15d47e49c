#!/bin/sh
# Runs a test program under Wine with its output in a file, then prints it. Wine starts its helper
# processes (the desktop window of a new display, device services) from the first program that
# needs them, and they live on: they must not inherit ctest's output pipe, or ctest would wait for
# them until its time-out.
log="$(mktemp)"
"$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
rm -f "$log"
exit "$status"
