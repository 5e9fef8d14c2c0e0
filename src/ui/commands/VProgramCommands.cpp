/*
 * Defines the program's commands as one table and carries them out. Each row joins an identifier,
 * a name and keys to small functions that read the current state whenever they are asked, so
 * enabling, ticks and changing names follow the engine, the settings and the host. Commands that
 * need input open a dialog with this object as its listener; the results come back later through
 * dialogResultReturned, which reads them into a request and passes it to the matching method.
 * Actions that change what a row shows announce it through the shared menu commands afterwards.
 */
#include "ui/commands/VProgramCommands.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VSettings.h"
#include "platform/VDesktopOpener.h"
#include "platform/VPlatform.h"
#include "processors/core/VProcessorIds.h"
#include "ui/commands/VCommandIds.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VMainDialogs.h"
#include "ui/commands/VProcessorOpener.h"
#include "document/settings/VSpectralFftSizes.h"

namespace
{
constexpr const char* manualsFolder = "Manuals";
constexpr const char* englishManual = "Klangorn Manual.pdf";
// The non-ASCII part is spelled as UTF-8 bytes, so the name does not depend on the encoding of
// this source; it must match the file in the manuals folder byte for byte.
constexpr const char* chineseManual = "Klangorn\xe4\xbd\xbf\xe7\x94\xa8\xe8\xaf\xb4\xe6\x98\x8e.pdf";
} // namespace

VProgramCommands::VProgramCommands (VUiContext& contextToUse, Host& hostToUse)
    : context (contextToUse), engine (&contextToUse.engine), host (hostToUse)
{
    // The rows capture this object and use its context, engine and host, so the table is built
    // once those are set and must not outlive the object.
    commandTable = std::make_unique<VCommandTable> (makeCommandTable());
    testRunner = std::make_unique<juce::UnitTestRunner>();
}

VProgramCommands::~VProgramCommands() = default;

void VProgramCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commandTable->getAllCommands (commands);
}

void VProgramCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const
{
    commandTable->getCommandInfo (id, info);
}

bool VProgramCommands::perform (juce::CommandID id)
{
    return commandTable->perform (id);
}

// An identifier without a branch is ignored: the preferences dialog is also opened with this
// listener, but nothing is done with its results here. A new dialog whose results matter needs a
// branch as well as a command.
void VProgramCommands::dialogResultReturned (const juce::String& dialogId, VDialogResults& results)
{
    if (dialogId == VDialogIds::newFile)
        createNewFile (VMainDialogs::NewFile::from (results));
    else if (dialogId == VDialogIds::importRawData)
        importRawFile (VMainDialogs::ImportRawData::from (results));
    else if (dialogId == VDialogIds::exportFile)
        exportCurrentFile (VMainDialogs::ExportFile::from (results));
    else if (dialogId == VDialogIds::sampleTypeConvert)
        convertCurrentFile (VMainDialogs::SampleTypeConvert::from (results));
    else if (dialogId == VDialogIds::normalize)
        normalizeCurrentFile (VMainDialogs::Normalize::from (results));
}

//==============================================================================
bool VProgramCommands::isReady() const
{
    // The current file is null when none is open, and a file that exists may still not be ready,
    // so both are checked.
    auto* file = engine->getCurrentFile();
    return file != nullptr && file->getStatus() == statusReady;
}

std::vector<VCommandRow> VProgramCommands::makeCommandTable()
{
    using namespace VCommandIds;
    using Key = juce::KeyPress;
    using Mods = juce::ModifierKeys;
    // commandModifier is the Command key on macOS and Ctrl elsewhere, so one row serves all
    // platforms.
    const auto ctrl = Mods::commandModifier, shift = Mods::shiftModifier, alt = Mods::altModifier;
    const auto text = VCommandTable::text;
    const auto dots = VCommandTable::opensWindow;
    // The functions below capture this by reference. It names the context's settings, not a local
    // object, so they stay valid after this method returns for as long as those settings live.
    auto& settings = context.settings;

    const auto ready = [this] { return isReady(); };
    // isReady() must come first: it rules out the null file that the second half would otherwise
    // dereference.
    const auto hasSelection = [this] { return isReady() && ! engine->getCurrentFile()->getSelection().isEmpty(); };
    const auto busy = [this] { return engine->isPlaying() || engine->isRecording(); };
    // Wraps an action so that the file is checked again when the command runs, not just when its
    // item was enabled. If the file has stopped being ready in between, the action is skipped
    // without a message.
    const auto onReadyFile = [this] (auto action)
    {
        return [this, action]
        {
            if (isReady())
                action (*engine->getCurrentFile());
        };
    };
    // Makes a tick test for a yes/no setting. The key is kept as a pointer, so it must be a string
    // that lasts, as the setting key constants do.
    const auto setting = [&settings] (const char* key) { return [&settings, key] { return settings.getBoolValue (key, false); }; };
    auto& menu = context.commands;
    using Unit = VMenuItemIds;
    // This and the helpers after it return a function with its argument stored by value, so one
    // helper serves both units or both directions.
    const auto timeUnitIs = [&menu] (Unit::TimeUnit unit) { return [&menu, unit] { return menu.getTimeUnit() == unit; }; };
    const auto amplitudeUnitIs = [&menu] (Unit::AmplitudeUnit unit)
    { return [&menu, unit] { return menu.getAmplitudeUnit() == unit; }; };
    const auto setTimeUnit = [&menu] (Unit::TimeUnit unit) { return [&menu, unit] { menu.setTimeUnit (unit); }; };
    const auto setAmplitudeUnit = [&menu] (Unit::AmplitudeUnit unit) { return [&menu, unit] { menu.setAmplitudeUnit (unit); }; };
    const auto canStep = [this] (bool up) { return [this, up] { return canStepSpectralResolution (up); }; };
    const auto stepResolution = [this] (bool up)
    {
        return [this, up]
        {
            // The step comes before the announcement, because whether a further step up or down is
            // possible depends on the size in force afterwards.
            host.stepSpectralResolution (up);
            context.commands.commandStatesChanged();
        };
    };

    // After the keys and a flag, each row gives the test for being enabled, the test for being
    // ticked, and the action. An empty pair of braces leaves that test out, so the order of the
    // braces matters: a test in the wrong place would tick an item instead of enabling it.
    return {
        { timeUnitTime, text ("Time"), Category::view, {}, false, {}, timeUnitIs (Unit::unitTime),
          setTimeUnit (Unit::unitTime) },
        { timeUnitSamples, text ("Samples"), Category::view, {}, false, {}, timeUnitIs (Unit::unitSamples),
          setTimeUnit (Unit::unitSamples) },
        { amplitudeNormalized, text ("Normalized"), Category::view, {}, false, {}, amplitudeUnitIs (Unit::unitNormalized),
          setAmplitudeUnit (Unit::unitNormalized) },
        { amplitudeDecibels, text ("Decibels"), Category::view, {}, false, {}, amplitudeUnitIs (Unit::unitDecibels),
          setAmplitudeUnit (Unit::unitDecibels) },
        { spectralResolutionUp, text ("Spectral Resolution Up"), Category::view, {}, false, canStep (true), {}, stepResolution (true) },
        { spectralResolutionDown, text ("Spectral Resolution Down"), Category::view, {}, false, canStep (false), {}, stepResolution (false) },
        { fullScreen, [this] { return host.isFullScreen() ? TRANS ("Exit Full Screen") + " (Esc)" : TRANS ("Full Screen"); },
          Category::view, {}, false, {}, {},
          [this]
          {
              // Toggled before the announcement, as the item's name is chosen from the host's
              // full-screen state.
              host.toggleFullScreen();
              context.commands.commandStatesChanged();
          } },
        { newFile, text ("New"), Category::file, { Key ('n', ctrl, 0) }, false, {}, {}, [this] { host.openDialog (VDialogIds::newFile, this); } },
        { open, dots ("Open"), Category::file, { Key ('o', ctrl, 0) }, false, {}, {}, [this] { showOpenFileChooser(); } },
        { importRawData, dots ("Import Raw Data"), Category::file, {}, false, {}, {}, [this] { host.openDialog (VDialogIds::importRawData, this); } },
        { save, text ("Save"), Category::file, { Key ('s', ctrl, 0) }, false,
          [this, busy] { return engine->getCurrentFile() != nullptr && ! busy(); },
          {}, onReadyFile ([] (VAudioFile& file) { file.save (false); }) },
        { exportFile, dots ("Export"), Category::file, { Key ('s', ctrl | shift, 0) }, true,
          [ready, busy] { return ready() && ! busy(); }, {}, [this] { host.openDialog (VDialogIds::exportFile, this); } },
        { batch, dots ("Batch"), Category::file, {}, false,
          [this]
          {
              // Every open file must be ready for a batch, and nothing may play.
              bool allReady = engine->getNumFiles() > 0;
              // Stops at the first file that is not ready: with three files and the second still
              // loading, allReady turns false at i = 1 and the third is not asked. With no files
              // it starts false and the loop does not run.
              for (int i = 0; i < engine->getNumFiles() && allReady; ++i)
                  if (auto* open = engine->getFile (i))
                      allReady = open->getStatus() == statusReady;
              return allReady && ! engine->isPlaying();
          },
          {}, [this] { host.openBatchWindow(); } },
        { preferences, dots ("Preferences"), Category::file, { Key (',', ctrl, 0) }, true, {}, {},
          [this] { host.openDialog (VDialogIds::preferences, this); } },
        { exitProgram, text ("Exit"), Category::file, {}, false, {}, {},
          []
          {
              // Asks the application to quit instead of ending the process, so it can still finish
              // its work or decline.
              if (auto* app = juce::JUCEApplicationBase::getInstance())
                  app->systemRequestedQuit();
          } },
        { undo, text ("Undo"), Category::edit, { Key ('z', ctrl, 0) }, false,
          [this, ready] { return ready() && engine->getCurrentFile()->getHistoryIndex() >= 1; },
          {}, onReadyFile ([] (VAudioFile& file) { file.undo(); }) },
        { redo, text ("Redo"), Category::edit, { Key ('z', ctrl | shift, 0) }, true,
          [this, ready]
          {
              // This may be null; it is used only after ready() has confirmed a current file, so
              // the order of the condition below matters.
              auto* file = engine->getCurrentFile();
              // The index counts from 0, so the newest entry is the count minus one. With 3
              // entries, index 1 allows a redo (1 < 2) and index 2 does not; undo needs an index
              // of at least 1, as entry 0 has nothing before it.
              return ready() && file->getHistoryIndex() < file->getNumHistoryEntries() - 1;
          },
          {}, onReadyFile ([] (VAudioFile& file) { file.redo(); }) },
        { selectAll, text ("Select All"), Category::edit, { Key ('a', ctrl, 0) }, true, ready, {},
          onReadyFile ([] (VAudioFile& file)
                       {
                           const auto length = file.getLength();
                           // A file without samples gets an empty range; otherwise the range runs
                           // from 0 up to, but not including, the length, so a file of 1000 frames
                           // selects frames 0 to 999.
                           file.setSelection (length < 1 ? juce::Range<juce::int64>() : juce::Range<juce::int64> (0, length), true);
                       }) },
        { cut, text ("Cut"), Category::edit, { Key ('x', ctrl, 0) }, false, hasSelection, {}, [this] { engine->cut(); } },
        { copy, text ("Copy"), Category::edit, { Key ('c', ctrl, 0) }, false, ready, {}, [this] { engine->copy(); } },
        { paste, text ("Paste"), Category::edit, { Key ('v', ctrl, 0) }, false,
          [this, ready] { return ready() && engine->getClipboard() != nullptr; }, {}, [this] { engine->paste(); } },
        { deleteSelection, text ("Delete"), Category::edit, { Key (Key::deleteKey), Key (Key::backspaceKey) }, false, hasSelection, {},
          [this, hasSelection]
          {
              // Tested again at the moment of the deletion, since the selection may have gone
              // since the item was enabled. With nothing to delete the user hears the alert sound
              // and the file is left alone.
              if (hasSelection())
                  engine->getCurrentFile()->removeRange (engine->getCurrentFile()->getSelection());
              else
                  juce::LookAndFeel::getDefaultLookAndFeel().playAlertSound();
          } },
        { moveLeft, text ("Move Left"), Category::edit, { Key (Key::leftKey, alt, 0) }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { host.scrollStep (true); }) },
        { moveRight, text ("Move Right"), Category::edit, { Key (Key::rightKey, alt, 0) }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { host.scrollStep (false); }) },
        { zoomIn, text ("Zoom In"), Category::edit, { Key ('=') }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { host.zoomStep (true); }) },
        { zoomOut, text ("Zoom Out"), Category::edit, { Key ('-') }, false, ready, {},
          onReadyFile ([this] (VAudioFile&) { host.zoomStep (false); }) },
        { toggleSpectrogram,
          [&settings] { return settings.getBoolValue (VSettingKeys::showSpectralView, false) ? TRANS ("Hide Spectrogram") : TRANS ("Show Spectrogram"); },
          Category::view, {}, false, ready, {},
          [this, &settings]
          {
              // An unset key counts as hidden, so the first use shows the spectrogram. The new
              // value is stored before anything is announced, because the item's name and the
              // resolution commands both read it.
              const bool show = ! settings.getBoolValue (VSettingKeys::showSpectralView, false);
              settings.setValue (VSettingKeys::showSpectralView, show);
              context.commands.commandStatesChanged();
              host.setSpectralViewVisible (show);
          } },
        { followTurnPage, text ("Playback Follow: Turn Page"), Category::view, {}, false, {}, setting (VSettingKeys::playbackTurnPage),
          [this] { toggleSetting (VSettingKeys::playbackTurnPage, VSettingKeys::playbackScroll); } },
        { followScroll, text ("Playback Follow: Scroll"), Category::view, {}, false, {}, setting (VSettingKeys::playbackScroll),
          [this] { toggleSetting (VSettingKeys::playbackScroll, VSettingKeys::playbackTurnPage); } },
        { playPause, [this] { return engine->isPlaying() ? TRANS ("Pause") : TRANS ("Play"); }, Category::transport, { Key (' ') }, false,
          ready, {},
          [this]
          {
              // Recording is tested first, so the play key ends a running recording and does not
              // start playback on top of it.
              if (engine->isRecording())
                  engine->toggleRecording();
              else if (engine->isPlaying())
                  engine->stopPlayback();
              else
                  engine->startPlayback();
          } },
        { loop, text ("Loop"), Category::transport, { Key ('L', ctrl, 0) }, false, ready, [this] { return engine->isLooping(); },
          [this] { engine->setLooping (! engine->isLooping()); } },
        { sampleTypeConversion, text ("Sample Rate/Depth Conversion"), Category::process, {}, false, ready, {},
          [this] { host.openDialog (VDialogIds::sampleTypeConvert, this); } },
        { normalize, text ("Normalize"), Category::process, {}, false, ready, {}, [this] { host.openDialog (VDialogIds::normalize, this); } },
        { generateNoise, text ("Generate Noise"), Category::process, {}, false, ready, {},
          [this] { context.processorOpener.open (VProcessorIds::noiseGenerator); } },
        { about, [] { return TRANS ("About") + " " + VPlatform::applicationName + "..."; }, Category::help, {}, false, {}, {},
          [this] { host.showAboutPanel(); } },
        { documentation, dots ("Documentation"), Category::help, { Key (Key::F1Key) }, false, {}, {}, [this] { openManual(); } },
        { engineBasicTest, text ("Engine Basic Test"), Category::debug, {}, false, {}, {}, [this] { runSelfTests ("Audio Engine Test"); } },
        { sampleTypeConvertTest, text ("Sample Type Convert Test"), Category::debug, {}, false, {}, {},
          [this] { runSelfTests ("Sample Type Convert Test"); } },
    };
}

void VProgramCommands::toggleSetting (const char* key, const char* clearedWhenOn)
{
    auto& settings = context.settings;
    // The two playback-follow modes exclude each other through this method. With Scroll on,
    // choosing Turn Page stores true for Turn Page and clears Scroll; choosing Turn Page again
    // switches it off and leaves Scroll untouched, so both can be off.
    const bool on = ! settings.getBoolValue (key, false);
    settings.setValue (key, on);
    if (on)
        settings.setValue (clearedWhenOn, "");
    // Announced once, after both keys are written, so the two ticks are not read halfway through
    // the change.
    context.commands.commandStatesChanged();
}

bool VProgramCommands::canStepSpectralResolution (bool up) const
{
    const auto& settings = context.settings;
    // The resolution can be stepped only while a ready file has its spectrogram showing.
    if (! isReady() || ! settings.getBoolValue (VSettingKeys::showSpectralView, false))
        return false;
    const auto fftSize = settings.getIntValue (VSettingKeys::spectralFftSize, 0);
    // Both comparisons are strict, so the step up is off at the largest size and the step down at
    // the smallest. An unset size reads as 0, which allows up but not down.
    return up ? fftSize < VSpectralFftSizes::maximum : fftSize > VSpectralFftSizes::minimum;
}

void VProgramCommands::showOpenFileChooser()
{
    auto* settings = &context.settings;
    // The chooser starts from the file picked last time, and the code below waits for its answer.
    const auto chosen = host.chooseFileToOpen (TRANS ("Open Audio File"), juce::File (settings->getValue (VSettingKeys::openPath)),
                                               engine->getFormatManager().getReadableFilesWildcard());
    // An empty result means that nothing was chosen. Leaving here keeps the remembered path as it
    // was.
    if (chosen == juce::File() || chosen.isDirectory())
        return;
    context.fileOpener.open (VOpenPaths::picked (chosen.getFullPathName()), VOpenRule::lastOpenedIfNoneIsCurrent);
    // The whole path is remembered, not just its folder, and this does not depend on whether the
    // file could be opened.
    settings->setValue (VSettingKeys::openPath, chosen.getFullPathName());
}

void VProgramCommands::openManual()
{
    const auto language = VPlatform::getUserLanguageCode();
    // A language code containing "zh", such as "zh-CN" or "zh-TW", picks the Chinese manual; every
    // other code gets the English one. If the chosen file is missing, the command does nothing.
    const auto manual = VPlatform::getResourceFolder().getChildFile (manualsFolder)
                            .getChildFile (language.contains ("zh") ? chineseManual : englishManual);
    // Opened by the desktop's handler with the path as one argument; never run, whatever its mode.
    if (manual.existsAsFile())
        VDesktopOpener::openFile (manual);
}

void VProgramCommands::runSelfTests (const juce::String& name)
{
    juce::Array<juce::UnitTest*> tests;
    // JUCE keeps a list of every test object in existence; those whose name equals the given one
    // are picked. The comparison is exact, so the names in the command table must match those the
    // tests register, or an empty list is run.
    for (auto* test : juce::UnitTest::getAllTests())
        if (test->getName() == name)
            tests.add (test);
    // Runs on the calling thread, so the interface waits until the tests have finished.
    testRunner->runTests (tests);
}

void VProgramCommands::exportCurrentFile (const VMainDialogs::ExportFile& request)
{
    // The file current when the results arrive is the one exported, and it may be none by then.
    if (auto* file = engine->getCurrentFile())
        file->saveAs (request.path, request.info, request.quality, request.dither);
}

void VProgramCommands::convertCurrentFile (const VMainDialogs::SampleTypeConvert& request)
{
    auto* file = engine->getCurrentFile();
    if (file == nullptr)
        return;
    const auto info = file->getInfo();
    // Nothing is done when rate, channels and depth all stay the same; a different quality or
    // dither alone does not start a conversion. For a 44100 Hz, 2-channel, 16-bit file, a request
    // for 44100.0, 2 and 16 returns here, while 24 bits goes on. The requested rate is cut to
    // whole hertz for the comparison, but passed on in full.
    if ((int) request.sampleRate == info.sampleRate && request.channels == info.numChannels && request.bitDepth == info.bitsPerSample)
        return;
    file->convertSampleType (request.sampleRate, request.channels, request.bitDepth, request.quality, request.dither);
}

void VProgramCommands::normalizeCurrentFile (const VMainDialogs::Normalize& request)
{
    // As with the export, the request applies to whichever file is current now, and is dropped if
    // there is none.
    if (auto* file = engine->getCurrentFile())
        file->normalize (request.channelIndependent, request.removeDC, request.targetMaximum);
}

void VProgramCommands::createNewFile (const VMainDialogs::NewFile& request)
{
    // The engine may return null, in which case the file that was current stays so.
    if (auto* created = engine->newFile (request.name, request.sampleRate, request.channels))
        engine->setCurrentFile (created);
}

void VProgramCommands::importRawFile (const VMainDialogs::ImportRawData& request)
{
    // An offset that leaves nothing to read, or less than one frame, is refused here, where the
    // user can be told why (an empty document would open without a word otherwise).
    const juce::File file (request.path);
    const auto offset = request.info.rawDataOffset;
    const auto size = file.getSize();
    // One frame holds one sample of each channel: 2 channels of 24 bits give 2 * (24 / 8) = 6
    // bytes. The division is in whole bytes, and the cast makes the product 64-bit like the file
    // size it is compared with.
    const auto frameBytes = (juce::int64) request.info.numChannels * (request.info.bitsPerSample / 8);
    juce::String refusal;
    // With 2 channels of 16 bits a frame is 4 bytes. In a 100-byte file, offset 100 is refused by
    // this test, offset 98 by the next one, as only 2 bytes remain, and offset 96 passes with
    // exactly one frame. A file that does not exist passes both tests and is left to the opener.
    if (file.existsAsFile() && offset > 0 && offset >= size)
        refusal = TRANS ("Nothing to import: the offset (OFFSET bytes) is at or past the end of \"NAME\", which is SIZE bytes long.");
    else if (file.existsAsFile() && offset < size && size - offset < frameBytes)
        refusal = TRANS ("Nothing to import: after the offset (OFFSET bytes), \"NAME\", which is SIZE bytes long, holds less than one frame of FRAME bytes.");
    if (refusal.isNotEmpty())
    {
        // The values are put in after translation, so a translated text must keep the words
        // OFFSET, NAME, SIZE and FRAME in capitals. The first message has no FRAME, and replacing
        // it there changes nothing.
        engine->reportError (VPlatform::makerName, refusal.replace ("OFFSET", juce::String (offset))
                                                       .replace ("NAME", file.getFileName())
                                                       .replace ("SIZE", juce::String (size))
                                                       .replace ("FRAME", juce::String (frameBytes)));
        return;
    }
    // The format details travel with the path, because a headerless file cannot supply them
    // itself. The opening rule differs from that of the Open command, which takes into account
    // whether a file is already current.
    context.fileOpener.open (VOpenPaths::picked (request.path, request.info), VOpenRule::lastOpened);
}
