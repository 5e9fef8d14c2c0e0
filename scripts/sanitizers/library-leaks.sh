#!/usr/bin/env bash
# Reproduces the two library leaks that lsan.supp can only name by file, outside our code: a bare
# FcInit, and ov_open_callbacks on a chained Ogg stream whose second link's headers are damaged.
# Each runs twice under LeakSanitizer, with the fast unwinder the sanitizer runs use (the report
# names only the library file) and with a full unwind (it names the exported function above the
# unnamed static ones).
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > fc.c <<'C'
#include <fontconfig/fontconfig.h>
int main (void) { return FcInit() ? 0 : 1; }
C
cat > vf.c <<'C'
#include <stdio.h>
#include <vorbis/vorbisfile.h>
int main (int argc, char** argv)
{
    FILE* f = fopen (argv[1], "rb");
    OggVorbis_File vf;
    if (ov_open_callbacks (f, &vf, NULL, 0, OV_CALLBACKS_DEFAULT) == 0)
        ov_clear (&vf);
    return 0;
}
C
flags=(-g -fsanitize=address -fno-omit-frame-pointer)
gcc "${flags[@]}" fc.c -o fc $(pkg-config --cflags --libs fontconfig)
gcc "${flags[@]}" vf.c -o vf -lvorbisfile -lvorbis -logg
sox -n -r 44100 -c 1 first.ogg synth 0.2 sine 440
sox -n -r 22050 -c 2 second.ogg synth 0.2 sine 660
# The second link's header pages are damaged past their page header.
python3 - <<'PY'
second = bytearray (open ("second.ogg", "rb").read())
page = second.index (b"OggS", 4)
for i in range (page + 40, page + 80):
    second[i] ^= 0x5a
open ("chained.ogg", "wb").write (open ("first.ogg", "rb").read() + bytes (second))
PY
for unwind in 1 0; do
  echo "=== fast_unwind_on_malloc=$unwind"
  for run in "./fc" "./vf chained.ogg"; do
    ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=$unwind" $run 2>&1 \
      | grep -E '^(Direct|Indirect) leak|#[0-9]+ ' | grep -vE 'libexpat|libc\.so|_start' || true
  done
done
