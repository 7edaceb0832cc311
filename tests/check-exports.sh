#!/usr/bin/env bash
# Fails when an executable of the build defines an SQL* name in its dynamic symbol table:
# the driver manager calls its own SQL* functions through the PLT and would land in ours.
set -euo pipefail
nm=$1
build=$2
checked=0
bad=0
while IFS= read -r -d '' file; do
  head -c 4 "$file" 2>/dev/null | grep -q $'\x7fELF' || continue
  case "$file" in *.so|*.so.*) continue ;; esac
  checked=$((checked + 1))
  names=$("$nm" -D --defined-only "$file" 2>/dev/null | awk '{print $NF}' | grep -E '^SQL' || true)
  if [ -n "$names" ]; then
    echo "$file exports: $(echo "$names" | tr '\n' ' ')"
    bad=1
  fi
done < <(find "$build" -type f -perm -u+x -not -path '*/CMakeFiles/*' -print0)
echo "checked $checked executables"
[ "$checked" -gt 0 ] || { echo "no executables found under $build"; exit 1; }
exit $bad
