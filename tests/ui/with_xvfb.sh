#!/bin/sh
# Runs a test program on a private Xvfb display (no window manager) with
# Qt's xcb platform.  Without Xvfb the program runs on the offscreen
# platform with TP_NO_XVFB=1 set, and skips its tests.  TP_XVFB_SCREEN
# sets the screen (width x height x depth, default 1280x1024x24).
if ! command -v Xvfb >/dev/null 2>&1; then
  TP_NO_XVFB=1 QT_QPA_PLATFORM=offscreen exec "$@"
fi
numberfile=$(mktemp)
# Xvfb chooses a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 "${TP_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
i=0
while [ ! -s "$numberfile" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 $xvfb 2>/dev/null; then
    echo "Xvfb did not start" >&2
    kill $xvfb 2>/dev/null
    rm -f "$numberfile"
    exit 1
  fi
  sleep 0.1
done
display=":$(head -n1 "$numberfile")"
rm -f "$numberfile"
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
status=$?
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
exit $status
