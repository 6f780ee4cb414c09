#!/bin/sh
# check_exports.sh NM LIBRARY JAVA_DIR PENDING
# Fails unless the library exports JNI_OnLoad and a Java_<class>_<name> symbol
# for every native method the Java side declares (less the pending ones).
set -eu
export LC_ALL=C
nm=$1 library=$2 java_dir=$3 pending=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$nm" -D --defined-only "$library" >"$work/nm" || { echo "$nm could not read $library" >&2; exit 1; }
awk '$2 == "T" || $2 == "W" { print $3 }' "$work/nm" | sort -u >"$work/exported"

grep -E '^[A-Za-z]' "$pending" 2>/dev/null | sort -u >"$work/pending" || true
{
  echo JNI_OnLoad
  (cd "$java_dir" && find . -name '*.java' | sed 's|^\./||' | sort) | while read -r file; do
    class=$(printf '%s\n' "${file%.java}" | tr / _)
    grep -oE '[[:space:]]native[[:space:]]+[]A-Za-z0-9_<>[]+[[:space:]]+[A-Za-z0-9_]+[[:space:]]*\(' "$java_dir/$file" |
      sed -E 's/.*[[:space:]]([A-Za-z0-9_]+)[[:space:]]*\($/\1/' | sort -u | comm -23 - "$work/pending" |
      sed "s/^/Java_${class}_/"
  done
} | sort -u >"$work/wanted"

missing=$(comm -23 "$work/wanted" "$work/exported")
if [ -n "$missing" ]; then
  echo "$library does not export:" >&2
  printf '%s\n' "$missing" | sed 's/^/  /' >&2
  exit 1
fi
echo "$library exports all $(wc -l <"$work/wanted") expected symbols"
