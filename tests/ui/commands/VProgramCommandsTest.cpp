// The program's commands without a window: enabling, names, ticks and keys from the engine's state;
// what they ask of their host; the dialogs' results turned into document calls. These tests run
// without an X server (ctest runs them with DISPLAY unset).
#include "ShellTestSupport.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VSettings.h"
#include "processors/core/VProcessorIds.h"
#include "ui/commands/VCommandIds.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/commands/VProgramCommands.h"

using namespace klangorn::test;

namespace
{
/** Records what the commands ask of the interface and of the processor opener; answers the file
    chooser with chosenFile. */
struct RecordingHost : VProgramCommands::Host,
                       VProcessorOpener::Host
{
    // The processor and the job are dropped and the identifier alone is logged, so a test on this
    // log can tell which processor was asked for but not what was passed along with it.
    void openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr, VProcessorBatchJob*) override
    {
        calls.add ("processor " + identifier);
    }
    // Both directions arrive through one flag, and each gets its own string in the log, so a
    // command that passes the flag the wrong way round fails the comparison. The scroll, zoom and
    // spectrogram requests below work the same way.
    void stepSpectralResolution (bool up) override { calls.add (up ? "resolution up" : "resolution down"); }
    void openDialog (const juce::String& dialogId, VDialogResultListener* listener) override
    {
        calls.add ("dialog " + dialogId);
        // The dialog is not answered from here. The listener is kept for comparison, and tests
        // play the closing dialog by calling dialogResultReturned on the commands themselves.
        lastListener = listener;
    }
    void openBatchWindow() override { calls.add ("batch"); }
    juce::File chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern) override
    {
        calls.add ("choose " + title);
        // The start folder and the pattern stay out of the logged string because they vary with
        // the temporary folder and the format list; tests compare them separately. Each call
        // overwrites them, so they describe the latest chooser.
        chooserStart = start;
        chooserPattern = pattern;
        // Until a test sets chosenFile this is a default-constructed juce::File, which is also how
        // a cancelled chooser is played.
        return chosenFile;
    }
    void showAboutPanel() override { calls.add ("about"); }
    void scrollStep (bool left) override { calls.add (left ? "scroll left" : "scroll right"); }
    void zoomStep (bool in) override { calls.add (in ? "zoom in" : "zoom out"); }
    void setSpectralViewVisible (bool visible) override { calls.add (visible ? "spectrogram shown" : "spectrogram hidden"); }
    bool isFullScreen() const override { return fullScreen; }
    // Logs the request and leaves the fullScreen flag as it is. A test that needs the other state
    // has to set the flag itself.
    void toggleFullScreen() override { calls.add ("full screen"); }

    // One string per request, in the order they came. Comparing the whole array therefore checks
    // the order and the count as well, and an unexpected extra request fails the test.
    juce::StringArray calls;
    bool fullScreen = false;
    // Not owned. It keeps its value until the next openDialog, so a test that checks it for
    // several commands has to reset it in between.
    VDialogResultListener* lastListener = nullptr;
    juce::File chosenFile, chooserStart;
    juce::String chooserPattern;
};

/** The commands on the program's context with a recording host, which is also the host of the
    context's processor opener. */
struct Commands
{
    // The opener belongs to the program's context and not to this struct, so it has to be pointed
    // at this host for as long as the struct lives. The members are already built when this body
    // runs.
    Commands() { programUiContext().processorOpener.setHost (&host); }
    // The destructor's body runs before the members are destroyed, so the opener lets go of the
    // host while it still exists. Without this the shared context would keep a pointer to a dead
    // host for the next test.
    ~Commands() { programUiContext().processorOpener.setHost (nullptr); }

    RecordingHost host;
    // Declared after host because its initializer uses it: members are built in the order of
    // declaration and destroyed in reverse. Swapping the two lines would hand over a host that is
    // not built yet.
    VProgramCommands commands { programUiContext(), host };

    juce::ApplicationCommandInfo infoOf (int id) const
    {
        // Starts from a fresh info on each call, with no flags set, so the answer reflects the
        // engine and the settings at that moment. Tests can change a setting and ask again without
        // refreshing anything.
        juce::ApplicationCommandInfo info (id);
        commands.getCommandInfo (id, info);
        return info;
    }

    // JUCE marks the disabled state, not the enabled one, so enabled means that the bit is absent.
    // An id whose info is left untouched would therefore read as enabled.
    bool isEnabled (int id) const { return (infoOf (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool isTicked (int id) const { return (infoOf (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }

    juce::Array<int> enabledCommands() const
    {
        // The result keeps the order of getAllCommands, so a test that compares it with a literal
        // list must write the ids in that same order.
        juce::Array<int> ids, enabled;
        commands.getAllCommands (ids);
        for (auto id : ids)
            if (isEnabled (id))
                enabled.add (id);
        return enabled;
    }
};
/** Results as a dialog writes them. */
struct Results
{
    // The values are juce::var, so numbers, booleans and strings can be mixed in one braced list,
    // just as a dialog mixes them.
    Results (std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        for (auto& [key, value] : entries)
            values.set (key, value);
    }
    VDialogResults values;
};
} // namespace

// Walks one document through its states and asks for the enabled commands at each: no document,
// one without a selection, everything selected, the selection deleted, the deletion undone. Each
// step relies on the state the one before it left.
TEST (VProgramCommands, EnablingFollowsTheCurrentFileItsSelectionAndHistory)
{
    using namespace VCommandIds;
    TempFolder folder;
    ClosesDocuments closes;
    // The clipboard belongs to the engine singleton and can still hold what an earlier test
    // copied. It is emptied so that paste can be expected to be disabled further down.
    VAudioEngine::getInstance()->clearClipboard();
    Commands c;

    juce::Array<int> all;
    c.commands.getAllCommands (all);
    EXPECT_EQ (all.size(), 38);
    EXPECT_EQ (all.getFirst(), timeUnitTime);
    EXPECT_EQ (all[7], newFile);
    EXPECT_EQ (all.getLast(), sampleTypeConvertTest);
    EXPECT_FALSE (all.contains (2097197));
    // Sorting a copy and comparing it with the original shows that the ids are handed out in
    // ascending order, which the literal list of enabled commands below also depends on.
    auto ascending = all;
    ascending.sort();
    EXPECT_EQ (all, ascending);

    // An exact comparison, so a command that is wrongly enabled without a document fails here just
    // as a missing one does.
    EXPECT_EQ (c.enabledCommands(), juce::Array<int> ({ timeUnitTime, timeUnitSamples, amplitudeNormalized, amplitudeDecibels,
                                                        fullScreen, newFile, open, importRawData, preferences, exitProgram,
                                                        followTurnPage, followScroll, about, documentation,
                                                        engineBasicTest, sampleTypeConvertTest }));

    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);
    auto enabled = c.enabledCommands();
    for (int id : { save, exportFile, selectAll, copy, moveLeft, moveRight, zoomIn, zoomOut, toggleSpectrogram,
                    playPause, loop, sampleTypeConversion, normalize, generateNoise, batch })
        EXPECT_TRUE (enabled.contains (id)) << id;
    // Copy is enabled without a selection, while cut and deleteSelection need one. Paste is off
    // with the clipboard empty, and undo and redo are off because nothing has been edited yet.
    for (int id : { undo, redo, cut, paste, deleteSelection })
        EXPECT_FALSE (enabled.contains (id)) << id;

    // Select all, then delete: an entry to undo, nothing to redo; undo enables redo.
    ASSERT_TRUE (c.commands.perform (selectAll));
    // The range's end is exclusive: 0 to 4410 covers frames 0 to 4409, which is the whole file.
    // The same 4410 comes back as the length after the undo.
    EXPECT_EQ (file->getSelection(), juce::Range<juce::int64> (0, 4410));
    enabled = c.enabledCommands();
    EXPECT_TRUE (enabled.contains (cut) && enabled.contains (deleteSelection));

    ASSERT_TRUE (c.commands.perform (deleteSelection));
    // The edit is carried out as a queued action after perform returns, so the length and the
    // history may be read once the queue has drained and not before.
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getLength(), 0);
    enabled = c.enabledCommands();
    EXPECT_TRUE (enabled.contains (undo));
    EXPECT_FALSE (enabled.contains (redo));

    ASSERT_TRUE (c.commands.perform (undo));
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getLength(), 4410);
    EXPECT_TRUE (c.enabledCommands().contains (redo));

    EXPECT_FALSE (c.commands.perform (12345));
    // Covers the whole test: neither the unknown id nor the selection, delete and undo commands
    // asked the host for anything.
    EXPECT_TRUE (c.host.calls.isEmpty()) << c.host.calls.joinIntoString (", ");
}

// Works without a document. Names, categories, keys and the two follow ticks are expected to come
// out right from the settings alone.
TEST (VProgramCommands, NamesTicksAndDefaultKeys)
{
    using namespace VCommandIds;
    Commands c;
    auto* settings = VSettings::getInstance();
    // The settings are a singleton shared with other tests, so the values that the names and ticks
    // below depend on are fixed first. With the spectrogram off, the first toggle has to be the
    // one that shows it.
    settings->setValue (VSettingKeys::showSpectralView, false);
    settings->setValue (VSettingKeys::playbackTurnPage, true);
    settings->setValue (VSettingKeys::playbackScroll, "");

    EXPECT_EQ (c.infoOf (open).shortName, "Open...");
    EXPECT_EQ (c.infoOf (about).shortName, "About Klangorn...");
    EXPECT_EQ (c.infoOf (toggleSpectrogram).shortName, "Show Spectrogram");
    EXPECT_EQ (c.infoOf (playPause).shortName, "Play");
    EXPECT_EQ (c.infoOf (exportFile).categoryName, "File");
    EXPECT_EQ (c.infoOf (generateNoise).categoryName, "Process");
    // The result is masked with the flag, so other bits, such as the disabled one, do not disturb
    // the check. JUCE's key editor does not let the user change the keys of a command marked this
    // way.
    EXPECT_EQ (c.infoOf (redo).flags & juce::ApplicationCommandInfo::readOnlyInKeyEditor,
               juce::ApplicationCommandInfo::readOnlyInKeyEditor);

    // The mix of 'z' and 'L' does not matter, since JUCE compares letter keys without regard to
    // case. commandModifier is Ctrl on Linux and Windows and Cmd on macOS.
    const struct { int id; juce::KeyPress key; } keys[] = {
        { redo, juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0) },
        { loop, juce::KeyPress ('L', juce::ModifierKeys::commandModifier, 0) },
        { moveLeft, juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, 0) },
        { documentation, juce::KeyPress (juce::KeyPress::F1Key) },
        { playPause, juce::KeyPress (' ') },
    };
    for (auto& k : keys)
    {
        const auto info = c.infoOf (k.id);
        // Exactly one key is required, so an added second default fails too. Asserting the size
        // first also keeps the next line from comparing with an element that is not there.
        ASSERT_EQ (info.defaultKeypresses.size(), 1) << k.id;
        EXPECT_EQ (info.defaultKeypresses[0], k.key) << k.id;
    }
    const auto del = c.infoOf (deleteSelection);
    ASSERT_EQ (del.defaultKeypresses.size(), 2);
    EXPECT_EQ (del.defaultKeypresses[1], juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_TRUE (c.infoOf (importRawData).defaultKeypresses.isEmpty());

    // The spectrogram item flips its name and shows or hides the editor's spectrogram.
    c.commands.perform (toggleSpectrogram);
    EXPECT_EQ (c.infoOf (toggleSpectrogram).shortName, "Hide Spectrogram");
    c.commands.perform (toggleSpectrogram);
    EXPECT_EQ (c.host.calls, juce::StringArray ({ "spectrogram shown", "spectrogram hidden" }));

    // The follow modes exclude each other.
    EXPECT_TRUE (c.isTicked (followTurnPage));
    c.commands.perform (followScroll);
    EXPECT_TRUE (c.isTicked (followScroll));
    EXPECT_FALSE (c.isTicked (followTurnPage));
    // Choosing the mode that is already ticked switches it off and leaves neither ticked. The two
    // are not a plain radio pair: following can be off altogether.
    c.commands.perform (followScroll);
    EXPECT_FALSE (c.isTicked (followScroll));
    EXPECT_FALSE (c.isTicked (followTurnPage));
}

// The units are stored as the settings have always held them ("Time Unit" 0 time, 1 samples;
// "Amplitude Unit" 0 normalized, 1 decibels); the stored one is ticked, whatever stored it, and a
// choice tells the menus that command states changed.
TEST (VProgramCommands, UnitCommandsTickTheStoredUnitAndStoreTheChoice)
{
    using namespace VCommandIds;
    Commands c;
    auto* settings = VSettings::getInstance();
    struct Changes : juce::ApplicationCommandManagerListener
    {
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo&) override {}
        void applicationCommandListChanged() override { ++count; }
        int count = 0;
    } changes;
    auto& manager = programUiContext().commands.commandManager;
    manager.addListener (&changes);

    // unit is the value the command stores under key, and other is the command for the opposite
    // unit, which must lose its tick when this one gains it.
    struct Case { int id; const char* name; const char* key; int unit; int other; };
    const Case cases[] = {
        { timeUnitTime, "Time", VSettingKeys::timeUnit, 0, timeUnitSamples },
        { timeUnitSamples, "Samples", VSettingKeys::timeUnit, 1, timeUnitTime },
        { amplitudeNormalized, "Normalized", VSettingKeys::amplitudeUnit, 0, amplitudeDecibels },
        { amplitudeDecibels, "Decibels", VSettingKeys::amplitudeUnit, 1, amplitudeNormalized },
    };
    for (const auto& k : cases)
    {
        const auto info = c.infoOf (k.id);
        EXPECT_EQ (info.shortName, k.name);
        EXPECT_EQ (info.categoryName, "View");
        EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << k.name;

        // Stored by hand (a settings file of an earlier run), then chosen.
        settings->setValue (k.key, 1 - k.unit);
        // One minus the unit is the opposite unit. For Samples, whose unit is 1, a 0 was just
        // stored, so Time must be ticked, and the perform below has a real change to make.
        EXPECT_FALSE (c.isTicked (k.id)) << k.name;
        EXPECT_TRUE (c.isTicked (k.other)) << k.name;
        const auto before = changes.count;
        ASSERT_TRUE (c.commands.perform (k.id));
        // getValue gives text, so the number is compared as a string, "1" for Samples.
        EXPECT_EQ (settings->getValue (k.key), juce::String (k.unit)) << k.name;
        EXPECT_TRUE (c.isTicked (k.id)) << k.name;
        EXPECT_FALSE (c.isTicked (k.other)) << k.name;
        // JUCE reports changed command states asynchronously, so the message loop has to run
        // before the listener hears of it. Several changes can be merged into one call, hence the
        // test for growth over the count taken before perform and not for an exact number.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count > before; })) << k.name;
    }
    // An unknown stored value reads as the first unit.
    settings->setValue (VSettingKeys::timeUnit, 7);
    EXPECT_TRUE (c.isTicked (timeUnitTime));
    EXPECT_FALSE (c.isTicked (timeUnitSamples));
    manager.removeListener (&changes);
    EXPECT_TRUE (c.host.calls.isEmpty()) << c.host.calls.joinIntoString (", ");
}

// The resolution steps need the spectrogram shown on a ready file, and an FFT size that can
// still step that way; they ask the host to step.
TEST (VProgramCommands, SpectralResolutionFollowsTheSpectrogramTheFileAndTheFftSize)
{
    using namespace VCommandIds;
    TempFolder folder;
    ClosesDocuments closes;
    Commands c;
    auto* settings = VSettings::getInstance();

    struct Case { bool shown; bool withFile; int fftSize; bool up; bool down; };
    // 16384 and 64 are the ends of the range: up is disabled at the first, down at the second, and
    // 2048 leaves both free. The last two rows keep 2048 and take away the spectrogram, then the
    // file, so the size cannot be what disables the commands there.
    const Case cases[] = {
        { true, true, 16384, false, true },
        { true, true, 64, true, false },
        { true, true, 2048, true, true },
        { false, true, 2048, false, false },
        { true, false, 2048, false, false },
    };
    for (const auto& k : cases)
    {
        // The first row opens the document and the next three reuse it. The row without a file
        // merely clears the current file and leaves the document open.
        if (k.withFile && VAudioEngine::getInstance()->getCurrentFile() == nullptr)
            ASSERT_NE (openCurrentDocument (folder["a.wav"]), nullptr);
        if (! k.withFile)
            VAudioEngine::getInstance()->setCurrentFile (nullptr);
        settings->setValue (VSettingKeys::showSpectralView, k.shown);
        settings->setValue (VSettingKeys::spectralFftSize, k.fftSize);
        EXPECT_EQ (c.isEnabled (spectralResolutionUp), k.up) << k.shown << k.withFile << k.fftSize;
        EXPECT_EQ (c.isEnabled (spectralResolutionDown), k.down) << k.shown << k.withFile << k.fftSize;
        EXPECT_FALSE (c.isTicked (spectralResolutionUp) || c.isTicked (spectralResolutionDown));
    }
    EXPECT_EQ (c.infoOf (spectralResolutionUp).shortName, "Spectral Resolution Up");
    EXPECT_EQ (c.infoOf (spectralResolutionDown).shortName, "Spectral Resolution Down");

    // The last row left no current file, so both commands are disabled at this point, and perform
    // still passes them to the host. For these two the enabled state is something the caller looks
    // at, not perform.
    ASSERT_TRUE (c.commands.perform (spectralResolutionUp));
    ASSERT_TRUE (c.commands.perform (spectralResolutionDown));
    EXPECT_EQ (c.host.calls, juce::StringArray ({ "resolution up", "resolution down" }));
}

// Full screen is always enabled; its name says which way it goes, and the host switches.
TEST (VProgramCommands, FullScreenNamesItsWayAndAsksTheHost)
{
    Commands c;
    EXPECT_EQ (c.infoOf (VCommandIds::fullScreen).shortName, "Full Screen");
    c.host.fullScreen = true;
    EXPECT_EQ (c.infoOf (VCommandIds::fullScreen).shortName, "Exit Full Screen (Esc)");
    EXPECT_TRUE (c.isEnabled (VCommandIds::fullScreen));
    // Checked with the host in full screen: the state shows in the name, and no tick repeats it.
    EXPECT_FALSE (c.isTicked (VCommandIds::fullScreen));
    ASSERT_TRUE (c.commands.perform (VCommandIds::fullScreen));
    EXPECT_EQ (c.host.calls, juce::StringArray ("full screen"));
}

// What has a window is asked of the host: the dialogs with the commands as their result
// listener, the batch and processor windows, the about panel, the editor's steps. The editor's
// steps wait for a ready current file.
TEST (VProgramCommands, WindowsAndTheEditorAreAskedOfTheHost)
{
    using namespace VCommandIds;
    TempFolder folder;
    ClosesDocuments closes;
    Commands c;

    for (int id : { moveLeft, zoomIn })
        c.commands.perform (id);
    // Unlike the resolution steps, these commands check for the file themselves: performing them
    // without one must not reach the host.
    EXPECT_TRUE (c.host.calls.isEmpty()) << "no current file: " << c.host.calls.joinIntoString (", ");

    ASSERT_NE (openCurrentDocument (folder["a.wav"]), nullptr);
    struct Case { int command; const char* call; };
    // The dialog and processor identifiers are spelled out here instead of being taken from their
    // constants, so a changed constant shows up as a failure.
    const Case cases[] = {
        { newFile, "dialog com.quellmooraudio.dialog.NewFile" },
        { importRawData, "dialog com.quellmooraudio.dialog.ImportRawData" },
        { exportFile, "dialog com.quellmooraudio.dialog.ExportFile" },
        { preferences, "dialog com.quellmooraudio.dialog.Preferences" },
        { sampleTypeConversion, "dialog com.quellmooraudio.dialog.SampleTypeConvert" },
        { normalize, "dialog com.quellmooraudio.dialog.Normalize" },
        { batch, "batch" },
        { generateNoise, "processor com.quellmooraudio.processor.NoiseGenerator" },
        { about, "about" },
        { moveLeft, "scroll left" },
        { moveRight, "scroll right" },
        { zoomIn, "zoom in" },
        { zoomOut, "zoom out" },
    };
    for (const auto& k : cases)
    {
        // The log and the listener are cleared for each case. Equality with a one-element array
        // then means exactly one request, and a listener left over from an earlier dialog cannot
        // pass the check below.
        c.host.calls.clear();
        c.host.lastListener = nullptr;
        ASSERT_TRUE (c.commands.perform (k.command)) << k.command;
        EXPECT_EQ (c.host.calls, juce::StringArray (k.call)) << k.command;
        if (juce::String (k.call).startsWith ("dialog"))
            EXPECT_EQ (c.host.lastListener, &c.commands) << k.command;
    }
}

// File > Open: the chooser starts at "Open Path" and offers the readable formats; the chosen file
// opens and becomes current only when no file is, and its path becomes "Open Path". A cancelled
// chooser or a folder opens nothing.
TEST (VProgramCommands, OpenTakesTheChosenFileAndMakesItCurrentOnlyWhenNoneIs)
{
    TempFolder folder;
    ClosesDocuments closes;
    auto* engine = VAudioEngine::getInstance();
    auto* settings = VSettings::getInstance();
    settings->setValue (VSettingKeys::openPath, folder.getFile().getFullPathName());
    ASSERT_TRUE (writeWav (folder["first.wav"], 1, 8000.0, 16, 800, [] (int, int) { return 0.25f; }));
    ASSERT_TRUE (writeWav (folder["second.wav"], 1, 8000.0, 16, 800, [] (int, int) { return 0.5f; }));
    Commands c;

    // Plays a cancelled chooser and then a chosen folder. Both times perform returns true: the
    // command counts as handled even though no document comes of it.
    for (const auto& refused : { juce::File(), folder.getFile() })
    {
        c.host.chosenFile = refused;
        ASSERT_TRUE (c.commands.perform (VCommandIds::open));
        EXPECT_EQ (engine->getNumFiles(), 0);
    }
    EXPECT_EQ (c.host.calls[0], "choose Open Audio File");
    // This is the start folder of the second round, so it also shows that the cancelled first
    // round did not overwrite the stored path.
    EXPECT_EQ (c.host.chooserStart, folder.getFile());
    EXPECT_EQ (c.host.chooserPattern, engine->getFormatManager().getReadableFilesWildcard());

    c.host.chosenFile = folder["first.wav"];
    c.commands.perform (VCommandIds::open);
    ASSERT_EQ (engine->getNumFiles(), 1);
    auto* first = engine->getCurrentFile();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getFilePath(), folder["first.wav"].getFullPathName());
    // The path of the file itself is stored, not that of its folder.
    EXPECT_EQ (settings->getValue (VSettingKeys::openPath), folder["first.wav"].getFullPathName());

    c.host.chosenFile = folder["second.wav"];
    c.commands.perform (VCommandIds::open);
    ASSERT_EQ (engine->getNumFiles(), 2);
    EXPECT_EQ (engine->getCurrentFile(), first) << "a file was current already";
    EXPECT_EQ (settings->getValue (VSettingKeys::openPath), folder["second.wav"].getFullPathName());
    // Opening queues work on each document, so both are given time to finish before the test's
    // helpers are destroyed.
    for (int i = 0; i < engine->getNumFiles(); ++i)
        waitForActions (*engine->getFile (i));
}

// The dialogs' results as the dialogs write them reach the engine: a new document becomes
// current; a conversion to the file's own format queues nothing, another one converts; normalize
// and export act on the current file; results without a current file are dropped.
TEST (VProgramCommands, DialogResultsBecomeDocumentCalls)
{
    TempFolder folder;
    ClosesDocuments closes;
    auto* engine = VAudioEngine::getInstance();
    Commands c;

    // Used twice: here with no document, where it must be dropped without effect, and again
    // further down, where it must add a history entry.
    Results normalize ({ { VDialogKeys::targetMaximum, 0.5 }, { VDialogKeys::removeDC, false }, { VDialogKeys::channelIndependent, false } });
    c.commands.dialogResultReturned (VDialogIds::normalize, normalize.values);
    EXPECT_EQ (engine->getNumFiles(), 0) << "no current file: nothing to normalize";

    auto* file = openCurrentDocument (folder["a.wav"]);
    ASSERT_NE (file, nullptr);
    // Later counts are relative to whatever opening the file left in the history: the same format
    // adds nothing, the conversion to mono makes it one more, and normalizing makes it two more.
    const int entries = file->getNumHistoryEntries();

    Results sameFormat ({ { VDialogKeys::sampleRate, 44100 }, { VDialogKeys::channels, 2 }, { VDialogKeys::bitDepth, 16 },
                                 { VDialogKeys::quality, 3 }, { VDialogKeys::dither, 0 } });
    c.commands.dialogResultReturned (VDialogIds::sampleTypeConvert, sameFormat.values);
    // Waiting matters even though nothing should be queued: a conversion started by mistake might
    // not have reached the history yet, and the count would look right too early.
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getNumHistoryEntries(), entries) << "the file's own format queues nothing";

    // Differs from the file in the channel count alone, 2 to 1, and that is enough to queue a
    // conversion.
    Results mono ({ { VDialogKeys::sampleRate, 44100 }, { VDialogKeys::channels, 1 }, { VDialogKeys::bitDepth, 16 },
                           { VDialogKeys::quality, 3 }, { VDialogKeys::dither, 0 } });
    c.commands.dialogResultReturned (VDialogIds::sampleTypeConvert, mono.values);
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getNumHistoryEntries(), entries + 1);
    EXPECT_EQ (file->getInfo().numChannels, 1);

    c.commands.dialogResultReturned (VDialogIds::normalize, normalize.values);
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_EQ (file->getNumHistoryEntries(), entries + 2);

    // The document is mono by now, so the export asks for one channel. The file is written by a
    // queued action, and its existence is checked after the wait.
    const auto target = folder["exported.flac"];
    Results flac ({ { VDialogKeys::outputPathName, target.getFullPathName() }, { VDialogKeys::codec, (int) codecFLAC },
                           { VDialogKeys::format, (int) formatFLAC }, { VDialogKeys::sampleRate, 44100 },
                           { VDialogKeys::channels, 1 }, { VDialogKeys::bitDepth, 16 } });
    c.commands.dialogResultReturned (VDialogIds::exportFile, flac.values);
    ASSERT_TRUE (waitForActions (*file));
    EXPECT_TRUE (target.existsAsFile());

    Results created ({ { VDialogKeys::fileName, "Fresh" }, { VDialogKeys::sampleRate, 22050 }, { VDialogKeys::channels, 1 } });
    c.commands.dialogResultReturned (VDialogIds::newFile, created.values);
    ASSERT_EQ (engine->getNumFiles(), 2);
    auto* fresh = engine->getCurrentFile();
    // The new document becomes current although another one already was, unlike File > Open, which
    // leaves the current file in place.
    ASSERT_NE (fresh, file);
    EXPECT_EQ (fresh->getInfo().sampleRate, 22050);
    EXPECT_EQ (fresh->getInfo().numChannels, 1);

    // The preferences apply their settings themselves; their results change nothing here.
    VDialogResults none;
    c.commands.dialogResultReturned (VDialogIds::preferences, none);
    EXPECT_EQ (engine->getNumFiles(), 2);
    EXPECT_EQ (engine->getCurrentFile(), fresh);
}
