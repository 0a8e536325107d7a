#!/bin/sh
# Runs a test program on a private Xvfb display with the openbox window
# manager and Qt's xcb platform.  Without Xvfb or openbox the program runs
# on the offscreen platform with TP_NO_WM set to the reason, and skips its
# tests printing that reason.  The display comes from with_xvfb.sh, which
# calls this script again, on the display, to start the window manager.
if [ "$1" = "--on-display" ]; then
  shift
  # openbox with its own empty configuration folder, so that the user's
  # settings play no part.
  config=$(mktemp -d)
  XDG_CONFIG_HOME=$config openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # The window manager is ready once it has announced itself on the root.
  i=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 $wm 2>/dev/null; then
      echo "openbox did not start" >&2
      kill $wm 2>/dev/null
      rm -rf "$config"
      exit 1
    fi
    sleep 0.1
  done
  "$@"
  status=$?
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  rm -rf "$config"
  exit $status
fi
missing=""
for tool in Xvfb openbox xprop xdotool; do
  command -v $tool >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  TP_NO_WM="not installed:$missing (scripts/install-deps)" QT_QPA_PLATFORM=offscreen exec "$@"
fi
here=$(dirname "$0")
exec "$here/with_xvfb.sh" "$0" --on-display "$@"
