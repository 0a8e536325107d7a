#!/usr/bin/env bash
# Installs libvexfit from the build tree into a temporary prefix, component
# by component, and builds and runs a C program against it: once through
# pkg-config (C99), once through find_package(vexfit) (C11).
#   install_test.sh BUILD_DIR LIBDIR WORK_DIR
set -euo pipefail
build=$1 libdir=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
prefix=$work/prefix

cmake --install "$build" --component runtime --prefix "$prefix" >/dev/null
runtime=$(cd "$prefix" && find . -type f -o -type l | sort)
echo "runtime: $runtime"
# The runtime component is the shared library with its SONAME alone.
# The SOVERSION is the library's major version (vexfit/version.cmake).
major=$(sed -n 's/^set(VEXFIT_VERSION_MAJOR \([0-9]*\))$/\1/p' "$here/../../../vexfit/version.cmake")
if ! grep -q "^./$libdir/libvexfit.so.$major" <<<"$runtime" || grep -qv "^./$libdir/libvexfit.so.$major" <<<"$runtime"; then
  echo "runtime component holds other files"; exit 1
fi
cmake --install "$build" --component development --prefix "$prefix" >/dev/null
for f in include/vexfit.h include/vexfit2.h include/vexfit_correction.h include/vexfit_version.h "$libdir/libvexfit.so" \
         "$libdir/pkgconfig/vexfit.pc" "$libdir/cmake/vexfit/vexfitConfig.cmake" \
         "$libdir/cmake/vexfit/vexfitConfigVersion.cmake"; do
  [ -e "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done

export LD_LIBRARY_PATH=$prefix/$libdir
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
echo "pkg-config: $(pkg-config --modversion vexfit) $(pkg-config --cflags --libs vexfit)"
cc -std=c99 -Wall -Wextra -Werror "$here/consumer.c" $(pkg-config --cflags --libs vexfit) -lm -o "$work/consumer_pc"
"$work/consumer_pc"

cmake -S "$here/project" -B "$work/project" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/project" >/dev/null
"$work/project/consumer"
