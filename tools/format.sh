#!/bin/sh
# Formats the C++ sources by the root's .clang-format. With --check nothing is
# changed: the files that would change are named, and the exit status is 1.
set -eu
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
files=$(find toolkit components generation app tests bench fuzz tools -name node_modules -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -type f -print | LC_ALL=C sort)
if [ "${1:-}" != --check ]; then
    echo "$files" | xargs "$clang_format" -i
    exit 0
fi
unformatted=""
for file in $files; do
    if ! "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1; then
        unformatted="$unformatted $file"
    fi
done
if [ -n "$unformatted" ]; then
    echo "Not formatted (make format formats them):"
    for file in $unformatted; do echo "  $file"; done
    exit 1
fi
