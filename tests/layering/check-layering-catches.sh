#!/usr/bin/env bash
# Shows that scripts/check-layering.sh passes a clean tree and fails on each kind of violation,
# including one hidden next to a comment, and ignores the same text inside comments.
#   check-layering-catches.sh PATH/TO/check-layering.sh
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/document/engine" "$tree/src/document/formats" "$tree/src/document/settings" "$tree/src/processors/core" \
  "$tree/src/processors/spectral" "$tree/src/batch" "$tree/src/ui/foundation" "$tree/src/ui/dialogs" "$tree/src/app" \
  "$tree/src/ui/lookandfeel" "$tree/src/ui/processor_editors" "$tree/src/ui/controls" "$tree/src/ui/editor" \
  "$tree/src/ui/panels" "$tree/src/platform"
echo 'set(KLANGORN_UI_LEVELS lookandfeel controls dialogs "panels|editor|processor_editors")' > "$tree/CMakeLists.txt"
cat > "$tree/src/document/VPropertyNames.h" <<'H'
inline const juce::String selection { "selection" };
inline const juce::String data { "data" };
H
cat > "$tree/src/document/VAudioFile.cpp" <<'C'
#include "document/VPropertyNames.h"
// A comment may say "selection" and mention #include "processors/core/VAudioProcessor.h".
/* Or VAudioEngine::getInstance() in a block
   comment over "data" lines. */
void f() { sendChangeMessage (VPropertyNames::selection); }
C
cat > "$tree/src/document/VSettingKeys.h" <<'H'
inline constexpr const char* playbackScroll = "Playback Scroll";
inline constexpr const char* timeUnit = "Time Unit";
inline constexpr const char* pluginList = "PluginList";
H
cat > "$tree/src/ui/foundation/Menu.cpp" <<'C'
#include "document/VSettingKeys.h"
// Stored under "Playback Scroll"; the menu's text only looks like a key.
void m() { menu.addSubMenu (TRANS ("Time Unit"), units); settings->getBoolValue (VSettingKeys::playbackScroll, false); }
C
echo 'Options o = makeOptions ("PluginList");' > "$tree/src/document/settings/VPluginListSettings.cpp"
echo 'void g() { auto* e = VAudioEngine::getInstance(); }' > "$tree/src/document/engine/VAudioEngine.cpp"
echo 'bool h() { return chunk.is ("data"); }' > "$tree/src/document/formats/VAudioFileIO.cpp"
echo 'double r() { return VAudioEngine::getInstanceWithoutCreating()->getSampleRate(); }' > "$tree/src/processors/core/VAudioProcessorFactory.cpp"
echo '#include "ui/dialogs/VDialogView.h"' > "$tree/src/app/VMainView.cpp"
echo 'inline constexpr juce::uint32 caption = 0xff9a9ca1;' > "$tree/src/ui/lookandfeel/VPalette.h"
cat > "$tree/src/ui/dialogs/Caption.cpp" <<'C'
// Was 0xff9a9ca1 before the palette; /* 0x4c000000 */ neither counts in a comment.
void c() { label.setColour (juce::Label::textColourId, juce::Colour (VPalette::caption)); }
C
echo 'const juce::uint32 gradientBottom = 0xff18889f, gradientTop = 0xfffc2f41;' > "$tree/src/ui/processor_editors/VPeakMeterStrip.cpp"
echo 'void a() { auto& e = *VAudioEngine::getInstance(); auto& s = *VSettings::getInstance(); }' > "$tree/src/app/CalderwickApplication.cpp"
echo '// The factory is handed down; VAudioProcessorFactory::getInstance() is gone.' > "$tree/src/batch/Handed.cpp"
echo '// Handed the engine: no VSettings::getInstance() here.' > "$tree/src/ui/dialogs/Handed.cpp"
cat > "$tree/src/ui/editor/Below.h" <<'H'
#include "ui/lookandfeel/VPalette.h"
#include "ui/controls/VLabel.h"
#include "ui/editor/VTimeRulerView.h"
// Not "ui/panels/VFileView.h", a sibling of the editor.
H
cat > "$tree/src/app/Question.h" <<'H'
juce::AlertWindow question;   // counted by its source
H
cat > "$tree/src/app/Question.cpp" <<'C'
// Not juce::AlertWindow::showMessageBoxAsync (...) in a comment.
void ask() { shown = std::make_unique<VMessageBox::ShownBox>(); question.enterModalState (true); }
C
echo 'void s() { juce::AlertWindow::showMessageBoxAsync (icon, t, m); }' > "$tree/src/platform/VMessageBox.cpp"

failures=0
expect() {
  local want=$1 what=$2 output rc
  output=$(bash "$check" "$tree" 2>&1); rc=$?
  if [[ $rc -ne $want ]]; then
    echo "FAILED: $what: exit $rc, expected $want"; echo "$output"; failures=$((failures + 1))
  fi
}

expect 0 "a clean tree"

violation() {
  local file=$1 line=$2 what=$3
  echo "$line" > "$tree/$file"
  expect 1 "$what"
  rm "$tree/$file"
}
violation src/document/Up.cpp '#include "processors/core/VAudioProcessor.h"' "an include from document into processors"
violation src/document/UpUi.h '#  include "ui/dialogs/VDialogView.h"' "an include from document into the interface"
violation src/document/Owner.cpp 'void k() { VAudioEngine::getInstanceWithoutCreating()->stopPlayback(); } // fine?' "a document class calling the engine singleton"
violation src/processors/Listener.cpp 'if (property == "selection") {}' "a property literal in a processor"
violation src/ui/dialogs/View.cpp 'const char* p = "data"; /* a note */' "a property literal in a view"
violation src/ui/dialogs/Shell.cpp '#include "app/VMainMenu.h"' "an include from the interface into the shell"
violation src/processors/spectral/Rate.cpp 'auto* e = VAudioEngine::getInstanceWithoutCreating(); /* current file */' "a processor calling the engine singleton"
violation src/document/formats/Other.cpp 'bool h() { return chunk.is ("data"); }' "the chunk-id exception in another file"
violation src/ui/foundation/Toggle.cpp 'bool on = settings->getBoolValue ("Playback Scroll", false);' "a settings key with blanks in a view"
violation src/document/engine/Units.cpp 'int u = settings->getIntValue ("Time Unit", 0); // "Time Unit"' "a settings key in the document beside a comment"
violation src/ui/dialogs/Fetch.cpp 'auto* e = VAudioEngine::getInstanceWithoutCreating();' "a view fetching the engine singleton"
violation src/ui/dialogs/Keys.cpp 'int u = VSettings::getInstance()->getIntValue (k, 0); // handed?' "a view fetching the settings singleton"
violation src/app/VMainWindow.cpp 'VMainMenu::getInstance()->menuItemsChanged();' "the shell fetching the menu bar singleton"
violation src/ui/dialogs/Commands.cpp 'VMenuCommands::getInstance()->commandStatesChanged();' "a view fetching the menu commands singleton"
violation src/ui/dialogs/Plugins.cpp 'auto& list = VAudioProcessorFactory::getInstance()->getKnownPlugins();' "a view fetching the processor factory singleton"
violation src/batch/Run.cpp 'auto p = VAudioProcessorFactory::getInstance()->createProcessor (id); // handed?' "the batch fetching the processor factory singleton"
violation src/batch/Engine.cpp 'VBatchEngine::VBatchEngine() : engine (*VAudioEngine::getInstance()) {}' "the batch fetching the engine singleton"
violation src/processors/List.cpp 'auto xml = properties.getXmlValue ("PluginList");' "the property-file-name exception used as a key"
violation src/ui/dialogs/Grey.cpp 'g.setColour (juce::Colour (0xff9a9ca1)); // caption' "an opaque colour literal in a view"
violation src/app/Shade.cpp 'constexpr juce::uint32 shade = 0x4C000000;' "a translucent colour literal in the shell"
violation src/ui/processor_editors/Meter.cpp 'const juce::uint32 gradientBottom = 0xff18889f;' "the gradient exception in another file"
violation src/ui/controls/Up.h '#include "ui/dialogs/VDialogView.h"' "a header of the controls including the dialogs above them"
violation src/ui/editor/Sibling.cpp '#include "ui/panels/VFileView.h" // the dragged files' "an interface folder including a sibling of its level"
violation src/ui/lookandfeel/Top.h '#include "ui/processor_editors/VToolbar.h"' "the bottom of the interface including its top"
violation src/ui/panels/Climb.cpp '#include "../editor/VTimeRulerView.h"' "an include climbing out of its folder"
violation src/document/Box.cpp 'void w() { juce::AlertWindow::showMessageBoxAsync (icon, t, m); }' "a box shown past the box path in the document"
violation src/ui/dialogs/Ask.cpp 'bool ok = juce::AlertWindow::showOkCancelBox (icon, t, m); // ask' "a modal box shown past the box path in a view"
violation src/ui/panels/Native.cpp 'juce::NativeMessageBox::showMessageBoxAsync (icon, t, m);' "a native box"
violation src/app/Own.cpp 'void o() { auto w = std::make_unique<juce::AlertWindow> (t, m, icon); w->enterModalState(); }' "an alert window of its own that is not counted"
violation src/app/Member.h 'class Q { juce::AlertWindow box; };' "an alert window member that is not counted"

# A helper of a namespace, used where the namespace is opened, qualified or not at all.
mkdir -p "$tree/tests/support"
cat > "$tree/tests/support/Support.h" <<'H'
namespace klangorn::test
{
inline juce::File builtResourceFolder() { return {}; }
struct TempFolder { juce::File getFile() const; };
} // namespace klangorn::test
H
echo '#include "Support.h"
using namespace klangorn::test;
void opened() { auto f = builtResourceFolder(); TempFolder t; }' > "$tree/tests/support/Opened.cpp"
echo '#include "Support.h"
void qualified() { auto f = klangorn::test::builtResourceFolder(); }' > "$tree/tests/support/Qualified.cpp"
echo '#include "Support.h"
namespace klangorn::test { void inside() { auto f = builtResourceFolder(); } }' > "$tree/tests/support/Inside.cpp"
echo '#include "Support.h"
// builtResourceFolder() in a comment, "TempFolder" in a literal.
void local() { const char* s = "builtResourceFolder ()"; int TempFolder = 0; }' > "$tree/tests/support/Local.cpp"
expect 0 "a namespace's names used where the namespace is open, qualified, or only in comments and literals"
violation tests/support/Unopened.cpp '#include "Support.h"
void f() { auto folder = builtResourceFolder().getChildFile ("x"); }' "a namespace's function used where the namespace is never opened"
violation tests/support/UnopenedType.cpp '#include "Support.h"
void g() { TempFolder folder; }' "a namespace's class used where the namespace is never opened"

exit $((failures > 0))
