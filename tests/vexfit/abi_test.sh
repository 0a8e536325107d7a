#!/usr/bin/env bash
# The ABI of the built libvexfit: the dynamic symbols it exports against
# the committed list (vexfit/abi/libvexfit.symbols), its SONAME and version
# node against the SOVERSION, and no read of the environment inside it.
# A change of the interface has to change the list, and with it the
# SOVERSION (vexfit/version.cmake) when callers built before cannot run.
#   abi_test.sh LIBRARY SYMBOLS SOVERSION
set -euo pipefail
library=$1 symbols=$2 major=$3
failed=0

exported=$(nm -D --defined-only "$library" | awk '{print $2, $3}' | LC_ALL=C sort)
expected=$(grep -v '^#' "$symbols")
if [ "$exported" != "$expected" ]; then
  echo "exported symbols differ from $symbols (< committed, > built):"
  diff <(echo "$expected") <(echo "$exported") || true
  failed=1
fi

soname=$(objdump -p "$library" | awk '$1 == "SONAME" {print $2}')
if [ "$soname" != "libvexfit.so.$major" ]; then
  echo "SONAME $soname, expected libvexfit.so.$major"
  failed=1
fi
if ! grep -qx "A VEXFIT_$major" <<<"$exported"; then
  echo "no version node VEXFIT_$major (vexfit/abi/libvexfit.map)"
  failed=1
fi

# What the library may vary comes from its caller (vexfit_options).
if nm -D --undefined-only "$library" | grep -Eq ' (secure_)?getenv(@|$)'; then
  echo "the library reads the environment:"
  nm -D --undefined-only "$library" | grep -E 'getenv'
  failed=1
fi

[ "$failed" -eq 0 ] && echo "ABI as committed: $(grep -c "^T " <<<"$exported") entries, $soname"
exit "$failed"
