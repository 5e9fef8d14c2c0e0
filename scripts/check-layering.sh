#!/usr/bin/env bash
# Checks the layering rules of src/ that the compiler cannot see:
#   1. nothing in src/document includes a header of src/processors, the interface or the application;
#   2. no document class outside src/document/engine calls the engine singleton (documents reach
#      their owner through VAudioFileHost);
#   3. nothing in src/ui includes a header of the application shell (src/app);
#   4. no processor calls the engine singleton (a processor asks the document it is bound to; the
#      factory, which makes processors for no document in particular, asks the engine);
#   5. no change-message property name is written as a literal outside VPropertyNames.h;
#   6. no settings key is written as a literal outside VSettingKeys.h;
#   7. no colour is written as a literal (0xAARRGGBB) in the interface or the shell outside
#      VPalette.h, but for the two drawings whose colour tables are their meaning;
#   8. nothing in src/batch, src/ui or src/app but the application object (CalderwickApplication)
#      fetches the engine, the settings, the menu commands, the menu bar or the processor factory as
#      a singleton: the batch engine and the views are handed them by their creator;
#   9. a file of an interface folder includes only the interface folders its library sees (the
#      levels of KLANGORN_UI_LEVELS in CMakeLists.txt): a header no source of its own library
#      includes is never compiled with that library's include folder;
#  10. no include climbs out of its folder with "..", which would pass by the include folders;
#  11. every source compiles on its own: no name of a named namespace of our headers is used
#      unqualified in a source that never opens that namespace, which compiles only in a batch of
#      the unity build (KLANGORN_UNITY_BUILD) where an earlier source opened it
#      (scripts/check-standalone-names.py, which covers tests/, tools/, bench/ and fuzz/ too).
#  12. every message box goes through src/platform/VMessageBox (its window: VMessageBoxWindow),
#      which counts it for the windows that must not cover it: no other file calls the framework's
#      box functions, and a class that makes an alert window of its own counts it with
#      VMessageBox::ShownBox (the plug-in page's folder choice and scan progress, windows of the
#      Preferences window and above it, excepted).
# The per-layer libraries and the interface's libraries (CMakeLists.txt) make every other upward
# include fail to compile.
#   scripts/check-layering.sh [TOP]   (TOP defaults to this checkout)
# Prints each offending line and exits 1 when a rule is broken. Comments do not count.
set -uo pipefail
top="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
src="$top/src"
status=0

# Source lines with comments removed, as "file:line:code" (block comments are tracked per file).
code_lines() {
  find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z | xargs -0 -r awk '
    FNR == 1 { inBlock = 0 }
    {
      line = $0; out = ""
      while (length (line) > 0) {
        if (inBlock) {
          end = index (line, "*/")
          if (end == 0) { line = ""; break }
          line = substr (line, end + 2); inBlock = 0
        } else {
          start = index (line, "/*"); lineComment = index (line, "//")
          if (lineComment > 0 && (start == 0 || lineComment < start)) { out = out substr (line, 1, lineComment - 1); line = ""; break }
          if (start == 0) { out = out line; line = ""; break }
          out = out substr (line, 1, start - 1); line = substr (line, start + 2); inBlock = 1
        }
      }
      if (out ~ /[^ \t]/) print FILENAME ":" FNR ":" out
    }'
}

# The whole of src/ is read once; the rules take the folders they look at from it.
all_lines=$(mktemp)
trap 'rm -f "$all_lines"' EXIT
[[ -d "$src" ]] && code_lines "$src" > "$all_lines"
lines_in() {
  awk -v folders="$(printf '%s/\n' "$@")" '
    BEGIN { n = split (folders, prefix, "\n") }
    { for (i = 1; i <= n; ++i) if (prefix[i] != "" && index ($0, prefix[i]) == 1) { print; next } }' "$all_lines"
}

report() {
  local rule=$1 found=$2
  if [[ -n "$found" ]]; then
    echo "$rule:"
    echo "$found" | sed "s|^$top/||"
    status=1
  fi
}

report "src/document includes a header from a folder above it" \
  "$(lines_in "$src/document" | grep -E '#[[:space:]]*include[[:space:]]*"(processors|ui|app|batch)/')"

report "a document class calls the engine singleton" \
  "$(lines_in "$src/document" | grep -v "^$src/document/engine/" | grep -E 'VAudioEngine::getInstance')"

report "src/ui includes a header of the application shell" \
  "$(lines_in "$src/ui" | grep -E '#[[:space:]]*include[[:space:]]*"app/')"

report "a processor calls the engine singleton" \
  "$(lines_in "$src/processors" | grep -v "^$src/processors/core/VAudioProcessorFactory\.cpp:" | grep -E 'VAudioEngine::getInstance')"

report "the batch or the interface fetches the engine, settings, menu or processor factory singleton instead of being handed it" \
  "$(lines_in "$src/batch" "$src/ui" "$src/app" | grep -v "^$src/app/CalderwickApplication\.cpp:" \
     | grep -E '\b(VAudioEngine|VSettings|VMenuCommands|VMainMenu|VAudioProcessorFactory)::getInstance')"

# The interface's folders by level, as CMakeLists.txt builds them: each sees the levels below it
# and itself, never a folder of its own level or above.
levels=$(sed -nE 's/^set\(KLANGORN_UI_LEVELS (.*)\)$/\1/p' "$top/CMakeLists.txt" | tr -d '"')
if [[ -z "$levels" ]]; then
  echo "no KLANGORN_UI_LEVELS found in CMakeLists.txt"
  exit 1
fi
below=()
upward=""
for level in $levels; do
  IFS='|' read -ra siblings <<< "$level"
  for folder in "${siblings[@]}"; do
    [[ -d "$src/ui/$folder" ]] || continue
    seen=$(IFS='|'; echo "${below[*]}${below[*]:+|}$folder")
    upward+=$(lines_in "$src/ui/$folder" | grep -E '#[[:space:]]*include[[:space:]]*"ui/' \
              | grep -vE "#[[:space:]]*include[[:space:]]*\"ui/($seen)/")$'\n'
  done
  below+=("${siblings[@]}")
done
report "an interface folder includes a header of a folder its library does not see" "$(echo "$upward" | sed '/^$/d')"

report "an include climbs out of its folder" \
  "$(lines_in "$src" | grep -E '#[[:space:]]*include[[:space:]]*"[^"]*\.\./')"

# The names VPropertyNames.h defines; a literal that merely spells one of them for another purpose
# (a RIFF chunk id, an icon name, the preset bar's event key) is listed here with the file it stands in.
names=$(grep -oE '\{ "[A-Za-z]+" \}' "$src/document/VPropertyNames.h" | grep -oE '[A-Za-z]+' | paste -sd '|')
if [[ -z "$names" ]]; then
  echo "no property names found in src/document/VPropertyNames.h"
  exit 1
fi
report "a property name written as a literal outside VPropertyNames.h" \
  "$(lines_in "$src" | grep -v "^$src/document/VPropertyNames.h:" | grep -E "\"($names)\"" \
     | grep -vE '^[^:]*/formats/(VAudioFileIO|VChunkWalker)\.cpp:[0-9]+:.*chunk\.is \("data"\)' \
     | grep -vE '^[^:]*/ui/lookandfeel/VInterfaceHelpers\.cpp:[0-9]+:.*\{ "saveAs", "Save As" \}' \
     | grep -vE '^[^:]*/ui/processor_editors/VToolbar\.h:[0-9]+:.*saveAsKey = "saveAs"')"

# The settings keys VSettingKeys.h defines, each with its quotes, matched as fixed strings (keys
# hold blanks). Translated texts ("Time Unit" names a menu too) do not count; a literal that spells
# a key for another purpose (a property file's name, a chooser's title) is listed with its file.
keys=$(grep -oE '= "[^"]+";' "$src/document/VSettingKeys.h" | sed -E 's/^= //; s/;$//')
if [[ -z "$keys" ]]; then
  echo "no settings keys found in src/document/VSettingKeys.h"
  exit 1
fi
report "a settings key written as a literal outside VSettingKeys.h" \
  "$(lines_in "$src" | grep -v "^$src/document/VSettingKeys.h:" | sed -E 's/TRANS \("[^"]*"\)/TRANS (...)/g' \
     | grep -F -- "$keys" \
     | grep -vE '^[^:]*/VPluginListSettings\.cpp:[0-9]+:.*makeOptions \("PluginList"\)' \
     | grep -vE '^[^:]*/ui/dialogs/VDialogFactory\.cpp:[0-9]+:.*chooseFile \(\{ "Import Raw Data File Path", ')"

# Eight hex digits in src/ui or src/app are a colour. The peak meter's gradient stops and the
# multi-band compressor's crossover colours stay beside the code that draws them.
report "a colour written as a literal outside VPalette.h" \
  "$(lines_in "$src/ui" "$src/app" | grep -v "^$src/ui/lookandfeel/VPalette\.h:" | grep -E '0[xX][0-9a-fA-F]{8}' \
     | grep -vE '^[^:]*/ui/processor_editors/VPeakMeterStrip\.cpp:[0-9]+:.*gradient(Bottom|Top) = ' \
     | grep -vE '^[^:]*/ui/processor_editors/VMultiBandCompressorView\.h:[0-9]+:.*crossoverColours\[numCrossovers\] = ')"

report "a source uses a namespace's name it never opens, so it compiles only in a batch" \
  "$(/usr/bin/python3 "$(dirname "$0")/check-standalone-names.py" "$top" 2>&1)"

# A class's header and source together: one of them names the count of its box.
box_functions=$(lines_in "$src" | grep -v "^$src/platform/VMessageBox\.cpp:" | grep -E '\b(AlertWindow|NativeMessageBox)::show')
own_boxes=""
for file in $(lines_in "$src" | grep -vE "^$src/platform/VMessageBox(Window)?\.(h|cpp):" \
                | grep -E 'juce::AlertWindow[[:space:]]+[A-Za-z_]+[[:space:]]*[;({]|<[^>*]*AlertWindow>|new [A-Za-z_:]*AlertWindow\b|public juce::AlertWindow' \
                | grep -v "^$src/ui/preferences/VPluginScanWindows\.\(h\|cpp\):" | cut -d: -f1 | sort -u); do
  base="${file%.*}"
  if ! cat "$base.h" "$base.cpp" 2>/dev/null | grep -q 'VMessageBox::ShownBox'; then
    own_boxes+="$file"$'\n'
  fi
done
report "a message box shown past VMessageBox, which counts the boxes the program shows" \
  "$(echo "$box_functions"$'\n'"$own_boxes" | sed '/^$/d')"

exit $status
