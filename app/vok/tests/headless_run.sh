#!/usr/bin/env bash
# The unattended headless run on a copy of a sample machine: the program starts, settles, writes
# its screenshot and ends by its own close, with exit status 0.
#   headless_run.sh <bin dir> <machine dir> <machine file name> [program, VOK.EXE by default]
set -euo pipefail
bin=$(realpath "$1")
src=$(realpath "$2")
name=$3
program=${4:-VOK.EXE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src" "$work/machine"
# The machine's program drive points at the build's bin folder.
sed -i "s|^P=.*|P=$bin|" "$work/machine/$name"
cd "$work/machine"
shot=$work/shot.png
status=0
VOK_MACHINE=$work/machine/$name VOK_PRESENTER=headless VOK_UNATTENDED=1 VOK_SCREENSHOT=$shot \
  VOK_SETTLE_LIMIT_MS=30000 timeout -k 5 90 "$bin/$program" 2>"$work/stderr" || status=$?
cat "$work/stderr"
if [ $status != 0 ]; then echo "FAIL: $program ended with status $status"; exit 1; fi
grep -q "the program has settled; screenshot written" "$work/stderr" || { echo "FAIL: no settled screenshot"; exit 1; }
# An 800 x 600 PNG: the signature, then the IHDR width and height.
head -c 24 "$shot" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a0000000d4948445200000320' \
  || { echo "FAIL: $shot is not an 800-pixel-wide PNG"; exit 1; }
# The orderly close wrote the index it navigated on and the player's disc back.
ini=$(find "$work/machine" -ipath '*/windows/vok.ini' | head -1)
grep -q '^BD_Navig=CDNSMP' "$ini" || { echo "FAIL: BD_Navig not written back"; exit 1; }
grep -q '^IDDisque=Vok00SMP' "$ini" || { echo "FAIL: the disc identifier not written back"; exit 1; }
echo "headless run ok"
