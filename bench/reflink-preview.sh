#!/bin/bash
# The first preview of three 50 MB pictures where the temporary folder and the
# pictures lie on a file system that shares blocks: an XFS image, loop-mounted,
# against cp --reflink=never. Mounting needs root; without it, or without
# mkfs.xfs, the row is left out with a line that says why.
#   reflink-preview.sh BENCH_PREVIEW TABLE WORK_FOLDER
set -u
bench=$1
table=$2
work=$3

skip() { echo "Preview on XFS (reflinks): left out, $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "mounting a loop image needs root"
command -v mkfs.xfs >/dev/null || skip "mkfs.xfs is missing (xfsprogs)"
# A run that was stopped may have left its image mounted.
mountpoint -q "$work/mnt" 2>/dev/null && umount "$work/mnt"
rm -rf "$work"
mkdir -p "$work/mnt"
truncate -s 1G "$work/xfs.img"
mkfs.xfs -q -f "$work/xfs.img" >/dev/null 2>&1 || skip "mkfs.xfs failed"
if ! mount -o loop "$work/xfs.img" "$work/mnt" 2>"$work/mount.log"; then
    rm -rf "$work"
    skip "the image cannot be mounted here: $(cat "$work/mount.log" 2>/dev/null)"
fi
trap 'umount "$work/mnt"; rm -rf "$work"' EXIT
TMPDIR=$work/mnt QT_QPA_PLATFORM=offscreen "$bench" --table="$table" --reflink
