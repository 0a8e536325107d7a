#!/usr/bin/env bash
# The analysis window with 2 000 and 200 000 control points on a private
# Xvfb display (tests/ui/with_xvfb.sh): opening, refitting, sorting,
# scrolling and drawing, the longest freeze of each, and the ratios to the
# reference of 2 000 points measured in the same run.
#   bench/ui/analysis_window_bench.sh [BUILD_FOLDER] [COUNT ...]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
cmake --build "$build" --target analysis_window_bench -j4 >/dev/null
exec tests/ui/with_xvfb.sh "$build/bench/ui/analysis_window_bench" "$@"
