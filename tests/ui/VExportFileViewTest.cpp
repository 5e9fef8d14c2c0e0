// The export dialog over a real document: its initial choices, the option lists per codec, the
// result map as choices are made, the "Save As" chooser, and files written from its results.
#include "DialogTestSupport.h"

#include "DocumentTestHelpers.h"
#include "processor_editors/ProcessorWindowTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"
#include "ui/commands/VMainDialogs.h"
#include "ui/dialogs/VDialogOptions.h"
#include "ui/dialogs/VExportFileView.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <vorbis/vorbisenc.h>

using namespace klangorn::test;

namespace
{
// The pattern repeats after 40 frames (40 * 5 = 200) and starts 31 steps further on for each
// channel, so the channels differ. Values run from -100/256 to 99/256, about -0.39 to 0.39, and
// stay well below clipping. Each is a whole multiple of 1/256, which 16-bit and 24-bit integer
// samples hold exactly.
float ramp (int channel, int frame)
{
    return (float) ((frame * 5 + channel * 31) % 200 - 100) / 256.0f;
}

/** The engine with the no-hardware device and a loaded 16-bit WAV document as its current file. */
struct ExportSourceDocument
{
    // Writes the WAV, opens it through the engine and waits until its actions have finished, so a
    // test starts with a loaded document. A failed open leaves file null, which is why several
    // tests assert on it first.
    explicit ExportSourceDocument (double rate = 44100.0, int channels = 2, int frames = 22050, int bits = 16)
    {
        wav = folder["take.wav"];
        EXPECT_TRUE (writeWav (wav, channels, rate, bits, frames, ramp));
        auto* engine = VAudioEngine::getInstance();
        file = engine->openFile (wav.getFullPathName());
        if (file != nullptr)
        {
            // Tests that call showExport without a file hand the panel just the program context.
            // They rely on this document being the engine's current one.
            engine->setCurrentFile (file);
            EXPECT_TRUE (waitForActions (*file));
        }
        // Points the proposed output path at the temporary folder, so the tests can expect
        // folder["take.wav"] as OutputPathName. The setting belongs to the whole program and an
        // accepted chooser answer moves it, so each new fixture sets it again.
        VSettings::getInstance()->setValue (VSettingKeys::saveAsPath, folder.getFile().getFullPathName());
    }

    // The pending messages are run here, in the body, because the temporary folder and the test
    // device variable still exist at this point. Members are destroyed only after the body ends.
    ~ExportSourceDocument()
    {
        if (file != nullptr)
            VAudioEngine::getInstance()->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
        pumpMessages (20);
    }

    // Declared first, so the variable is set before the constructor body first asks for the
    // engine, and it is the last member to go.
    ScopedEnv testDevice { "KLANGORN_TEST_AUDIO_DEVICE", "1" };
    TempFolder folder;
    juce::File wav;
    // Null if opening failed. A test may close this document and store another one here, as the
    // MP3 test does; the destructor closes whichever it finds.
    VAudioFile* file = nullptr;
};

/** A document that exists only as a format record (no audio, no path). */
struct RecordOnly
{
    explicit RecordOnly (VAudioFileInfo info) { file.setInfo (info); file.setDisplayName ("Untitled"); }
    VAudioFile file { "" };
};

/** The panel shown in a dialog window, as the factory shows it. */
VExportFileView* showExport (RecordingResultListener& listener, VAudioFile* file = nullptr)
{
    // With a file, the panel is built for that document and the program's settings. Without one it
    // gets the whole program context and finds the document itself.
    std::unique_ptr<VExportFileView> owned = file != nullptr ? std::make_unique<VExportFileView> (&listener, file, programUiContext().settings)
                                                              : std::make_unique<VExportFileView> (&listener, programUiContext());
    // Taken before the move, since owned is empty afterwards. The dialog window holds the panel
    // from then on, so the returned pointer is good only while that dialog is open.
    auto* panel = owned.get();
    VDialogFactory::showDialogWindow (VDialogIds::exportFile, "Export File", std::move (owned));
    pumpMessages (30);
    return panel;
}

// Finds the panel's controls by their position among its children and keeps plain pointers to
// them. The five fixed boxes stay usable when the codec changes, but rows and rowLabels show the
// state at construction. After a codec or format change, call row() or build a new object.
struct ExportControls
{
    explicit ExportControls (VExportFileView& panelToRead) : panel (panelToRead)
    {
        // The indices depend on the order in which the panel adds its children. A combo box added
        // ahead of these five shifts all of them, and the tests would then drive the wrong
        // control.
        auto boxes = childrenOfType<juce::ComboBox> (panel);
        codec = boxes[4];   // child order: format, rate, channels, quality, codec, rows...
        format = boxes[0];
        sampleRate = boxes[1];
        channels = boxes[2];
        quality = boxes[3];
        for (int i = 5; i < boxes.size(); ++i)
            rows.add (boxes[i]);
        // Labels are matched to rows by position: same top edge as a row's box, and at the left
        // edge of the panel. With PCM the boxes at y 267 and 304 give "Bit Depth" and "Dither".
        // Labels of the fixed controls match no row's y and drop out.
        for (auto* label : childrenOfType<juce::Label> (panel))
            for (auto* row : rows)
                if (label->getY() == row->getY() && label->getX() == 0)
                    rowLabels.add (label->getText());
    }

    /** The panel's row of that name as it is now: a codec or format change rebuilds the rows. */
    juce::ComboBox* row (const char* name) const
    {
        // Compares the component name, which is neither the label nor the result key. The row
        // labelled "VBR" is the box "CVBR" and sets the key "VBR"; the box "Bitrate" sets the key
        // "BitRate". Returns null when the current codec has no such row, as with ALAC.
        for (auto* r : childrenOfType<juce::ComboBox> (panel))
            if (r->getName() == name)
                return r;
        return nullptr;
    }

    VExportFileView& panel;
    juce::ComboBox *codec, *format, *sampleRate, *channels, *quality;
    // Pointers from construction time. They must not be used once the rows have been rebuilt.
    juce::Array<juce::ComboBox*> rows;
    juce::StringArray rowLabels;
};

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

/** Selects an item as a click in the pop-up does: the listeners hear of it asynchronously. */
void choose (juce::ComboBox& box, int index)
{
    // The panel updates its results and rows when the notification arrives, so the messages have
    // to be pumped before a test reads either. Without the pump it would still see the state
    // before the choice.
    box.setSelectedItemIndex (index, juce::sendNotificationAsync);
    pumpMessages (20);
}

// Picks the first item whose text matches exactly. A missing text is recorded as a failure but
// does not stop the test, so the checks that follow run against the unchanged choice.
void selectText (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            return choose (box, i);
    ADD_FAILURE() << "no item " << text;
}
/** Saves the document from the results the listener received, as the main view does. */
void saveAsTheMainViewWould (VAudioFile& file, const juce::File& target, const RecordingResultListener& listener)
{
    // The listener keeps plain key and value pairs. They are copied into a VDialogResults so that
    // the same conversion to a typed request is exercised, including keys left over from a codec
    // chosen earlier.
    VDialogResults results;
    for (auto& [key, value] : listener.last)
        results.set (key, value);
    const auto request = VMainDialogs::ExportFile::from (results);
    // The path comes from the test, not from OutputPathName in the results. The save goes on after
    // this call returns, so callers wait for the file's actions before they look at the target.
    file.saveAs (target.getFullPathName(), request.info, request.quality, request.dither);
}
} // namespace

// Pins the opening state for a plain 44100 Hz stereo source: the texts shown, the pixel layout and
// the numbers in the result map. A change to the layout or to the order of the codecs shows up
// here first.
TEST (VExportFileView, A16BitStereoWavOpensOnPcmWavWithoutResampling)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    ASSERT_NE (doc.file, nullptr);
    RecordingResultListener listener;
    auto* panel = showExport (listener);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 322);
    EXPECT_EQ (panel->getHeight(), 380);

    ExportControls c (*panel);
    EXPECT_EQ (c.codec->getText(), "PCM (.wav; .aiff)");
    EXPECT_EQ (c.format->getText(), ".wav");
    EXPECT_TRUE (c.format->isEnabled());
    EXPECT_EQ (c.channels->getText(), "2");
    EXPECT_EQ (c.sampleRate->getText(), "44100 Hz");
    // The proposed rate equals the source's 44100 Hz, so there is nothing to resample. The box is
    // disabled and shows a notice in place of a quality.
    EXPECT_FALSE (c.quality->isEnabled());
    EXPECT_EQ (c.quality->getText(), "No resampling needed");
    EXPECT_EQ (c.rowLabels, (juce::StringArray { "Bit Depth", "Dither" }));
    EXPECT_EQ (c.row ("BitDepth")->getText(), "16 bits");
    EXPECT_EQ (c.row ("Dither")->getText(), "Off");
    EXPECT_EQ (c.codec->getBounds(), juce::Rectangle<int> (92, 50, 218, 29));
    EXPECT_EQ (c.quality->getY(), 198);
    EXPECT_EQ (c.row ("BitDepth")->getY(), 267);
    EXPECT_EQ (c.row ("Dither")->getY(), 304);

    // The map holds numbers rather than the texts shown. Codec is 1 for PCM here and becomes 2
    // when MP3 is chosen; Format is 2 for .wav and 4 for .mp3.
    auto& results = panel->getResults();
    EXPECT_EQ ((int) results["Codec"], 1);
    EXPECT_EQ ((int) results["Format"], 2);
    EXPECT_EQ ((int) results["Samplerate"], 44100);
    EXPECT_EQ ((int) results["Channels"], 2);
    EXPECT_EQ ((int) results["BitDepth"], 16);
    EXPECT_EQ ((int) results["Dither"], 0);
    // The key is missing, not zero, until a choice of rate first makes resampling necessary. Code
    // that reads the results has to cope with its absence.
    EXPECT_FALSE (results.contains ("Quality"));
    EXPECT_EQ (results["OutputPathName"].toString(), doc.folder["take.wav"].getFullPathName());
    // WMA, MP2 and AAC are not on this list. A source in one of those codecs therefore opens on
    // PCM, as StartsWithinWhatTheCodecOffers checks.
    EXPECT_EQ (itemTexts (*c.codec),
               (juce::StringArray { "PCM (.wav; .aiff)", "FLAC (.flac)", "ALAC (.m4a)", "VORBIS (.ogg)", "MP3 (.mp3)" }));
}

TEST (VExportFileView, ProposesTheSourcesOwnBitDepthWhereTheCodecHasIt)
{
    ScopedDialogCleanup cleanup;
    {
        // The inner block closes this document before the record-only cases begin. Those pass
        // their file explicitly and need no current document.
        ExportSourceDocument doc (48000.0, 2, 4800, 24);
        ASSERT_NE (doc.file, nullptr);
        RecordingResultListener listener;
        auto* panel = showExport (listener);
        ExportControls c (*panel);
        ASSERT_NE (c.row ("BitDepth"), nullptr);
        EXPECT_EQ (c.row ("BitDepth")->getText(), "24 bits");
        EXPECT_EQ (c.sampleRate->getText(), "48000 Hz");
        EXPECT_EQ ((int) panel->getResults()["BitDepth"], 24);
    }

    // Codec of the source, its depth, the depth proposed; the second entry when the codec lacks it.
    struct Case { int codec, format, bits; const char* depth; };
    // The FLAC source with 8 bits is the fallback case: the FLAC list has no 8, so its second
    // entry, 24 bits, is proposed. The WMA source falls back to PCM, whose list does have 24, so
    // its depth is kept.
    for (auto t : { Case { codecPCM, formatWAV, 24, "24 bits" },
                    Case { codecPCM, formatAIFF, 8, "8 bits" },
                    Case { codecPCM, formatWAV, 32, "32 bits (IEEE float)" },
                    Case { codecPCM, formatWAV, 16, "16 bits" },
                    Case { codecFLAC, formatFLAC, 16, "16 bits" },
                    Case { codecFLAC, formatFLAC, 24, "24 bits" },
                    Case { codecFLAC, formatFLAC, 8, "24 bits" },
                    Case { codecWMA, formatWMA, 24, "24 bits" } })
    {
        RecordOnly doc (VAudioFileInfo::make (t.codec, t.format, 44100, 2, t.bits));
        RecordingResultListener listener;
        auto* panel = showExport (listener, &doc.file);
        ExportControls c (*panel);
        ASSERT_NE (c.row ("BitDepth"), nullptr) << t.codec;
        EXPECT_EQ (c.row ("BitDepth")->getText(), t.depth) << t.codec << " " << t.bits;
        // getIntValue reads the leading digits and stops at the first other character, so "32 bits
        // (IEEE float)" gives 32.
        EXPECT_EQ ((int) panel->getResults()["BitDepth"], juce::String (t.depth).getIntValue()) << t.codec << " " << t.bits;
    }
}

// Follows Quality through a change of rate and back. It first appears when the rate differs from
// the source's, follows the box while that is enabled, and outlives the box being disabled.
TEST (VExportFileView, ResamplingEnablesBestQualityAndGoingBackKeepsIt)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    RecordingResultListener listener;
    auto* panel = showExport (listener);
    ExportControls c (*panel);

    selectText (*c.sampleRate, "48000 Hz");
    EXPECT_TRUE (c.quality->isEnabled());
    EXPECT_EQ (c.quality->getText(), "3: Best");
    EXPECT_EQ ((int) panel->getResults()["Quality"], 3);

    // The stored value is the number in front of the item's text, not its index: index 1 gives 2,
    // and "3: Best" gives 3.
    choose (*c.quality, 1);
    EXPECT_EQ ((int) panel->getResults()["Quality"], 2);
    selectText (*c.sampleRate, "44100 Hz");
    EXPECT_FALSE (c.quality->isEnabled());
    EXPECT_EQ (c.quality->getText(), "No resampling needed");
    EXPECT_EQ ((int) panel->getResults()["Quality"], 2) << "the last value stays";
}

TEST (VExportFileView, SwitchingCodecReplacesRowsButKeepsTheirKeys)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    RecordingResultListener listener;
    auto* panel = showExport (listener);
    ExportControls pcm (*panel);
    // The choice moves the depth away from the proposed 16 bits, so the check after the codec
    // change can tell a kept value from a fresh default.
    choose (*pcm.row ("BitDepth"), 2);   // 24 bits
    selectText (*pcm.codec, "MP3 (.mp3)");

    // The codec change has replaced the PCM rows, so the controls are read again. The pointers in
    // pcm.rows are no longer valid.
    ExportControls mp3 (*panel);
    EXPECT_EQ (mp3.rowLabels, (juce::StringArray { "VBR", "Bitrate" }));
    EXPECT_FALSE (mp3.format->isEnabled()) << "one format only";
    // This reference stays in use across the next codec change too: the panel updates one map and
    // does not replace it.
    auto& results = panel->getResults();
    EXPECT_EQ ((int) results["Codec"], 2);
    EXPECT_EQ ((int) results["Format"], 4);
    // MP3 shows no depth or dither row, yet both keys keep their values. A reader must go by Codec
    // to know which keys apply.
    EXPECT_EQ ((int) results["BitDepth"], 24);
    EXPECT_EQ ((int) results["Dither"], 0);
    EXPECT_EQ ((int) results["VBR"], 0) << "the WAV file has a constant bit rate";
    EXPECT_EQ ((int) results["BitRate"], 192000);

    selectText (*mp3.codec, "ALAC (.m4a)");
    ExportControls alac (*panel);
    // ALAC has no option rows at all, and the bit rate chosen under MP3 still stays in the map.
    EXPECT_TRUE (alac.rows.isEmpty());
    EXPECT_EQ ((int) results["BitRate"], 192000);
}

TEST (VExportFileView, VorbisBitRatesAndTheirInitialChoice)
{
    ScopedDialogCleanup cleanup;
    struct Case { int fileBitRate, vbrMode; const char* bitRate; const char* vbr; };
    // The rules, case by case: an unknown rate of 0 proposes 192 kbps. Rates between entries go
    // up, 130000 to 160 and 300000 to 320. A rate beyond the list, 600000, takes its last entry,
    // 500 kbps.
    for (auto t : { Case { 0, 0, "192 kbps", "Constant Bitrate" }, Case { 130000, 1, "160 kbps", "Variable Bitrate" },
                    Case { 300000, 0, "320 kbps", "Constant Bitrate" }, Case { 600000, 0, "500 kbps", "Constant Bitrate" } })
    {
        RecordOnly doc (VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 0, t.fileBitRate, t.vbrMode));
        RecordingResultListener listener;
        auto* panel = showExport (listener, &doc.file);
        ExportControls c (*panel);
        EXPECT_EQ (c.codec->getText(), "VORBIS (.ogg)");
        ASSERT_NE (c.row ("Bitrate"), nullptr);
        const auto items = itemTexts (*c.row ("Bitrate"));
        // Counted from the end, so the test does not fix how the list begins. An index out of
        // range gives an empty string from StringArray, so a list that is too short fails the
        // comparison without crashing.
        EXPECT_EQ (items[items.size() - 3], "256 kbps");
        EXPECT_EQ (items[items.size() - 2], "320 kbps");
        EXPECT_EQ (items[items.size() - 1], "500 kbps");
        EXPECT_EQ (c.row ("Bitrate")->getText(), t.bitRate) << t.fileBitRate;
        EXPECT_EQ (c.row ("CVBR")->getText(), t.vbr);
        // The shown text and the stored value must agree: "192 kbps" reads as 192, and times 1000
        // gives 192000.
        EXPECT_EQ ((int) panel->getResults()["BitRate"], c.row ("Bitrate")->getText().getIntValue() * 1000);
    }
}

// Vorbis offers its three modes and, at every sample rate and channel count it offers, only bit
// rates that libvorbis holds there (as it tells itself), and some at each.
TEST (VExportFileView, VorbisOffersOnlyBitRatesTheEncoderHolds)
{
    ScopedDialogCleanup cleanup;
    RecordOnly doc (VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 0, 192000, 0));
    RecordingResultListener listener;
    auto* panel = showExport (listener, &doc.file);
    ExportControls c (*panel);
    ASSERT_NE (c.row ("CVBR"), nullptr);
    EXPECT_EQ (itemTexts (*c.row ("CVBR")), (juce::StringArray { "Constant Bitrate", "Variable Bitrate", "Average Bitrate" }));

    // Asks libvorbis whether it accepts a strictly constant rate, by passing the same value as
    // maximum, nominal and minimum. The second call completes the setup and runs only if the first
    // succeeded. The info structure is cleared in either case, so a refused combination leaks
    // nothing.
    const auto held = [] (int channels, int rate, int bitRate)
    {
        vorbis_info vi;
        vorbis_info_init (&vi);
        const bool ok = vorbis_encode_setup_managed (&vi, channels, rate, bitRate, bitRate, bitRate) == 0
                     && vorbis_encode_setup_init (&vi) == 0;
        vorbis_info_clear (&vi);
        return ok;
    };
    for (int r = 0; r < c.sampleRate->getNumItems(); ++r)
        for (int n = 0; n < c.channels->getNumItems(); ++n)
        {
            choose (*c.sampleRate, r);
            choose (*c.channels, n);
            const auto& results = panel->getResults();
            // Rate and channel count are read back from the results, so the encoder is asked about
            // exactly what an export would use and not about what the item texts suggest.
            const int rate = (int) results[VDialogKeys::sampleRate], channels = (int) results[VDialogKeys::channels];
            SCOPED_TRACE (juce::String (channels) + " channels at " + juce::String (rate) + " Hz");
            // Looked up again on each pass, because the preceding choices may have changed the
            // rows.
            auto* bitRate = c.row ("Bitrate");
            ASSERT_NE (bitRate, nullptr);
            EXPECT_GT (bitRate->getNumItems(), 0);
            for (const auto& text : itemTexts (*bitRate))
                EXPECT_TRUE (held (channels, rate, text.getIntValue() * 1000)) << text;
            // The selection carries over from the previous combination where the list allows it.
            // This catches a stored rate that the encoder refuses at the new rate and channel
            // count, even if every listed item is fine.
            EXPECT_TRUE (held (channels, rate, (int) results[VDialogKeys::bitRate])) << "the chosen rate";
        }
}

// A Vorbis document written at an average rate proposes that mode and rate, in either language.
TEST (VExportFileView, VorbisAverageModeIsProposedInBothLanguages)
{
    struct Case { const char* language; const char* average; };
    for (auto t : { Case { "en_GB.UTF-8", "Average Bitrate" }, Case { "zh_CN.UTF-8", "\xe5\xb9\xb3\xe5\x9d\x87\xe6\xaf\x94\xe7\x89\xb9\xe7\x8e\x87" } })
    {
        SCOPED_TRACE (t.language);
        const bool chinese = juce::String (t.language).startsWith ("zh");
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        std::unique_ptr<ScopedChinese> chineseTexts (chinese ? new ScopedChinese() : nullptr);
        ScopedLanguage language (t.language);
        // Created after the resource folder and language are in place. The locals are destroyed in
        // reverse order, so it also goes before they are undone.
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        for (const float scale : { 1.0f, 2.0f })
        {
            // Declared inside the scale loop, so the cleanup of each dialog ends before the
            // default look and feel is reset below.
            ScopedDialogCleanup cleanup;
            juce::Desktop::getInstance().setGlobalScaleFactor (scale);
            RecordOnly doc (VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 1, 0, 96000, 2));
            RecordingResultListener listener;
            auto* panel = showExport (listener, &doc.file);
            ExportControls c (*panel);
            ASSERT_NE (c.row ("CVBR"), nullptr);
            ASSERT_NE (c.row ("Bitrate"), nullptr);
            EXPECT_EQ (c.row ("CVBR")->getText(), juce::String::fromUTF8 (t.average));
            EXPECT_EQ (c.row ("Bitrate")->getText(), "96 kbps");
            // Mode 2 is the average mode, the third item of the list; 0 is constant and 1 is
            // variable.
            EXPECT_EQ ((int) panel->getResults()["VBR"], 2);
            EXPECT_EQ ((int) panel->getResults()["BitRate"], 96000);
            saveShot (*panel, scale, "export-vorbis-average-" + juce::String (t.language).substring (0, 2) + "-scale"
                                         + juce::String ((int) scale));
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        // lookAndFeel is a local object, so the default is reset before it goes out of scope at
        // the end of this pass.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

// A document opened from an MP3 proposes the mode and rate its audio frames were encoded at, in
// either language. An average-rate file begins with an information frame whose own rate (128
// kbit/s here) says nothing of the audio's.
TEST (VExportFileView, OpenedMp3ProposesTheModeAndRateOfItsAudio)
{
    struct Case { const char* name; int bitRate, mode; const char* vbr; };
    for (auto t : { Case { "average", 192000, 1, "Variable Bitrate" }, Case { "constant", 96000, 0, "Constant Bitrate" } })
    {
        SCOPED_TRACE (t.name);
        auto* engine = VAudioEngine::getInstance();
        // Three seconds of audio (3 * 44100 frames), which gives the encoder many frames to work
        // with.
        ExportSourceDocument doc (44100.0, 2, 3 * 44100);
        const auto mp3 = doc.folder[juce::String (t.name) + ".mp3"];
        doc.file->saveAs (mp3.getFullPathName(), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, t.bitRate, t.mode),
                          conversionQualityHigh, ditherOff);
        ASSERT_TRUE (waitForActions (*doc.file));
        // The WAV document is closed and the MP3 opened as a new one, so the mode and rate come
        // from reading the file and not from the settings just passed to saveAs. Storing it in
        // doc.file leaves its closing to the fixture.
        engine->closeFile (doc.file, VAudioEngineObserver::closeWithoutSaving);
        doc.file = engine->openFile (mp3.getFullPathName());
        ASSERT_NE (doc.file, nullptr);
        engine->setCurrentFile (doc.file);
        ASSERT_TRUE (waitForActions (*doc.file));
        const auto opened = doc.file->getInfo();
        EXPECT_EQ (opened.bitRateMode, t.mode);
        // For the 192000 case this accepts 160000 to 224000. The dialog is then compared with the
        // rate actually found, not with the one requested.
        EXPECT_NEAR (opened.bitRate, t.bitRate, 32000) << "one step of the offered rates";

        for (const char* lang : { "en_GB.UTF-8", "zh_CN.UTF-8" })
        {
            SCOPED_TRACE (lang);
            const bool chinese = juce::String (lang).startsWith ("zh");
            ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
            std::unique_ptr<ScopedChinese> chineseTexts (chinese ? new ScopedChinese() : nullptr);
            ScopedLanguage language (lang);
            VLookAndFeel lookAndFeel;
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            for (const float scale : { 1.0f, 2.0f })
            {
                ScopedDialogCleanup cleanup;
                juce::Desktop::getInstance().setGlobalScaleFactor (scale);
                RecordingResultListener listener;
                auto* panel = showExport (listener);
                ExportControls c (*panel);
                ASSERT_NE (c.row ("CVBR"), nullptr);
                ASSERT_NE (c.row ("Bitrate"), nullptr);
                // The expected text is translated at this point, while the language under test is
                // active, so one table serves both languages.
                EXPECT_EQ (c.row ("CVBR")->getText(), TRANS (t.vbr));
                EXPECT_EQ (c.row ("Bitrate")->getText(), VDialogOptions::bitRateText (opened.bitRate));
                EXPECT_EQ ((int) panel->getResults()["VBR"], t.mode);
                EXPECT_EQ ((int) panel->getResults()["BitRate"], opened.bitRate);
                saveShot (*panel, scale, juce::String ("export-opened-") + t.name + "-mp3-" + juce::String (lang).substring (0, 2)
                                             + "-scale" + juce::String ((int) scale));
            }
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }
    }
}

TEST (VExportFileView, StartsWithinWhatTheCodecOffers)
{
    ScopedDialogCleanup cleanup;
    struct Case { int codec, format, channels; const char* codecText; const char* formatText; const char* channelsText; };
    // Two limits are applied separately. The channel count is cut to the codec's maximum: 12
    // becomes 9 for PCM and 2 for MP3. A codec that is not offered becomes PCM in .wav but keeps a
    // channel count that fits, so the AAC source stays at 6.
    for (auto t : { Case { codecPCM, formatWAV, 12, "PCM (.wav; .aiff)", ".wav", "9" },
                    Case { codecMP3, formatMP3, 12, "MP3 (.mp3)", ".mp3", "2" },
                    Case { codecWMA, formatWMA, 2, "PCM (.wav; .aiff)", ".wav", "2" },
                    Case { codecMP2, formatMP2, 2, "PCM (.wav; .aiff)", ".wav", "2" },
                    Case { codecPCM, formatAIFF, 1, "PCM (.wav; .aiff)", ".aiff", "1" },
                    Case { codecAAC, formatM4A, 6, "PCM (.wav; .aiff)", ".wav", "6" } })
    {
        RecordOnly doc (VAudioFileInfo::make (t.codec, t.format, 44100, t.channels, 16));
        RecordingResultListener listener;
        auto* panel = showExport (listener, &doc.file);
        ExportControls c (*panel);
        EXPECT_EQ (c.codec->getText(), t.codecText) << t.codec;
        EXPECT_EQ (c.format->getText(), t.formatText) << t.codec;
        EXPECT_EQ (c.channels->getText(), t.channelsText) << t.codec;
        // Takes the first character as a digit. This works because no expected count is above 9.
        EXPECT_EQ ((int) panel->getResults()["Channels"], t.channelsText[0] - '0');
    }
}

TEST (VExportFileView, Mp3BitRateRowFollowsTheSampleRate)
{
    ScopedDialogCleanup cleanup;
    RecordOnly doc (VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 320000, 0));
    RecordingResultListener listener;
    auto* panel = showExport (listener, &doc.file);
    ExportControls c (*panel);
    // The box is kept across the sample rate changes below: for MP3 a new rate refills this same
    // box, whereas a new codec would replace it.
    auto* bitRate = c.row ("Bitrate");
    ASSERT_NE (bitRate, nullptr);
    EXPECT_EQ (bitRate->getText(), "320 kbps");

    selectText (*c.sampleRate, "22050 Hz");
    EXPECT_FALSE (itemTexts (*bitRate).contains ("320 kbps")) << "MPEG-2 rates stop at 160 kbps";
    EXPECT_EQ (bitRate->getText(), "160 kbps") << "the initial rule: the last below the file's 320 kbps";
    EXPECT_EQ ((int) panel->getResults()["BitRate"], 160000);

    // 64 kbps is in both the 22050 Hz and the 48000 Hz list, so this choice can survive the next
    // change. The 320 kbps above could not, and the initial rule was applied again.
    selectText (*bitRate, "64 kbps");
    selectText (*c.sampleRate, "48000 Hz");
    EXPECT_TRUE (itemTexts (*bitRate).contains ("320 kbps"));
    EXPECT_EQ (bitRate->getText(), "64 kbps") << "a bit rate the new list has is kept";
    EXPECT_EQ ((int) panel->getResults()["BitRate"], 64000);
}

TEST (VExportFileView, OutputPathNameJoinsTheSaveFolderAndTheFileName)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    TempFolder other;
    // Just a path: the folder is not created, so this stands for a save folder that has since
    // disappeared.
    const auto gone = other["gone"];
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    struct Case { juce::String saveAsPath; bool savedFile; juce::File expected; };
    // An existing absolute folder wins. If the setting is empty, missing on disk or relative, the
    // document's own folder is used, and for a document without a path the user's documents
    // folder. The unsaved document's display name is used as it stands, without an extension.
    for (auto& t : { Case { other.getFile().getFullPathName(), true, other["take.wav"] },
                     Case { "", true, doc.folder["take.wav"] },
                     Case { gone.getFullPathName(), true, doc.folder["take.wav"] },
                     Case { "relative/folder", true, doc.folder["take.wav"] },
                     Case { "", false, docs.getChildFile ("Untitled") },
                     Case { other.getFile().getFullPathName(), false, other["Untitled"] } })
    {
        // Must come before the panel is created, which works out its proposed path from the
        // setting. It also replaces the folder the fixture has set.
        VSettings::getInstance()->setValue (VSettingKeys::saveAsPath, t.saveAsPath);
        RecordOnly unsaved (VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16));
        RecordingResultListener listener;
        auto* panel = showExport (listener, t.savedFile ? doc.file : &unsaved.file);
        EXPECT_EQ (panel->getResults()["OutputPathName"].toString(), t.expected.getFullPathName())
            << "Save As Path \"" << t.saveAsPath << "\"";
    }
}

TEST (VExportFileView, CancelledSaveAsKeepsTheDialogAndChosenFileIsHandedOn)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    RecordingResultListener listener;
    auto* panel = showExport (listener);
    const auto before = panel->getResults()["OutputPathName"].toString();
    // The panel's first text editor is the name field. It shows the name without its extension:
    // "take" for take.wav.
    auto* field = childrenOfType<juce::TextEditor> (*panel)[0];
    EXPECT_EQ (field->getText(), "take");
    field->setText ("mix");

    TempFolder target;
    // Answers are used in order: the empty File cancels the first chooser, and the second click
    // receives the real target.
    ScopedFileChoiceAnswers answers ({ juce::File(), target["final.wav"] });
    // Becomes null when the window is deleted, so the test can ask about the window after it may
    // have gone. A plain pointer could not be checked.
    juce::Component::SafePointer<juce::Component> window (panel->getParentComponent());
    click (panel->getOkButton());
    ASSERT_EQ (answers.requests.size(), 1);
    EXPECT_EQ (answers.requests[0].title, "Save As");
    // The chooser starts from the typed name plus the extension of the chosen format, in the save
    // folder: "mix" becomes mix.wav.
    EXPECT_EQ (answers.requests[0].initialFileOrFolder, doc.folder["mix.wav"]);
    EXPECT_EQ (answers.requests[0].mode, VFileChoice::Mode::saveFile);
    EXPECT_EQ (listener.calls(), 0);
    ASSERT_NE (window, nullptr);
    // Neither typing a name nor cancelling the chooser changes the result. The path is replaced
    // only once a file has been chosen.
    EXPECT_EQ (panel->getResults()["OutputPathName"].toString(), before);

    click (panel->getOkButton());
    ASSERT_EQ (listener.calls(), 1);
    EXPECT_EQ (listener["OutputPathName"].toString(), target["final.wav"].getFullPathName());
    // The chosen file's folder becomes the next proposal, so the setting moves from the document's
    // folder to target.
    EXPECT_EQ (VSettings::getInstance()->getValue (VSettingKeys::saveAsPath), target.getFile().getFullPathName());
    EXPECT_TRUE (waitUntilDeleted (window));
}

TEST (VExportFileView, NamesTypedInTheDialogAndTheChooserTakeTheExtensionOfTheChosenFormat)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    TempFolder target;
    // The dialog's name is proposed, and the chooser's handed on, as the file the save writes.
    struct Case { const char* codec; const char* typed; const char* proposed; const char* chosen; const char* handedOn; };
    // An extension that belongs to another audio format is replaced: song.flac becomes song.mp3.
    // One that is not an audio format counts as part of the name, so take.v2 becomes take.v2.flac.
    // A matching extension is kept as typed whatever its case, as Mix.WAV shows.
    const Case cases[] = {
        { "MP3 (.mp3)", "song.flac", "song.mp3", "mp3dec.wav", "mp3dec.mp3" },
        { "FLAC (.flac)", "", ".flac", "take.v2", "take.v2.flac" },
        { "PCM (.wav; .aiff)", "song.mp3", "song.wav", "Mix.WAV", "Mix.WAV" },
        { "PCM (.wav; .aiff)", "my.take", "my.take.wav", "my.take", "my.take.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        RecordingResultListener listener;
        auto* panel = showExport (listener);
        // The temporary ends with this statement, but the combo box it points to belongs to the
        // panel and lives on.
        selectText (*ExportControls (*panel).codec, c.codec);
        childrenOfType<juce::TextEditor> (*panel)[0]->setText (c.typed);
        ScopedFileChoiceAnswers answers ({ target[c.chosen] });
        click (panel->getOkButton());
        ASSERT_EQ (listener.calls(), 1);
        EXPECT_EQ (listener["OutputPathName"].toString(), target[c.handedOn].getFullPathName());
        ASSERT_EQ (answers.requests.size(), 1);
        // In the folder of the last choice.
        EXPECT_EQ (answers.requests[0].initialFileOrFolder.getFileName(), c.proposed);
        // The chooser is told which file it is about, for its overwrite question.
        ASSERT_NE (answers.requests[0].fileToWrite, nullptr);
        EXPECT_EQ (answers.requests[0].fileToWrite (target[c.chosen]), target[c.handedOn]);
    }
}

TEST (VExportFileView, ResultsSavedThroughSaveAsReadBackWithTheChosenFormat)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    ASSERT_NE (doc.file, nullptr);
    struct Case
    {
        const char* name;
        // Called as t.choose. Inside the lambdas below, choose means the helper function, because
        // they are written in the test's scope and not in the struct's.
        std::function<void (ExportControls&)> choose;
        int codec, format, rate, channels, bits;
    };
    // Each case changes the format before it looks up a row, since that change rebuilds the rows.
    // A bits value of 0 marks a lossy codec, whose depth is not checked.
    const Case cases[] = {
        { "wav24.wav", [] (ExportControls& c) { choose (*c.row ("BitDepth"), 2); }, codecPCM, formatWAV, 44100, 2, 24 },
        { "mono.aiff", [] (ExportControls& c) { selectText (*c.format, ".aiff"); choose (*c.channels, 0);
                                                selectText (*c.row ("BitDepth"), "16 bits"); },
          codecPCM, formatAIFF, 44100, 1, 16 },
        { "hi.flac", [] (ExportControls& c) { selectText (*c.codec, "FLAC (.flac)"); selectText (*c.sampleRate, "48000 Hz");
                                              selectText (*c.row ("BitDepth"), "24 bits"); },
          codecFLAC, formatFLAC, 48000, 2, 24 },
        { "v.ogg", [] (ExportControls& c) { selectText (*c.codec, "VORBIS (.ogg)"); }, codecVorbis, formatOgg, 44100, 2, 0 },
        { "low.mp3", [] (ExportControls& c) { selectText (*c.codec, "MP3 (.mp3)"); selectText (*c.sampleRate, "22050 Hz"); },
          codecMP3, formatMP3, 22050, 2, 0 },
    };
    for (auto& t : cases)
    {
        RecordingResultListener listener;
        auto* panel = showExport (listener);
        ExportControls controls (*panel);
        t.choose (controls);
        // The targets sit beside take.wav under other names, so the source recording is not
        // overwritten.
        const auto target = doc.folder[t.name];
        ScopedFileChoiceAnswers answers ({ target });
        click (panel->getOkButton());
        ASSERT_EQ (listener.calls(), 1) << t.name;

        saveAsTheMainViewWould (*doc.file, target, listener);
        ASSERT_TRUE (waitForActions (*doc.file, 60000)) << t.name;

        VAudioFileInfo info;
        VAudioFileTags tags;
        // Reads the written file with a fresh reader, so codec, format and depth come from the
        // file itself and not from the document that was saved.
        auto reader = VAudioFormatManager().createReaderFor (target.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr) << t.name;
        EXPECT_EQ (info.codec, t.codec) << t.name;
        EXPECT_EQ (info.format, t.format) << t.name;
        EXPECT_EQ ((int) reader->sampleRate, t.rate) << t.name;
        EXPECT_EQ ((int) reader->numChannels, t.channels) << t.name;
        if (t.bits != 0)
            EXPECT_EQ (info.bitsPerSample, t.bits) << t.name;

        // A save that changes rate or channels converts the document first: back to the original.
        while (doc.file->canUndo())
        {
            doc.file->undo();
            ASSERT_TRUE (waitForActions (*doc.file));
        }
    }
}

TEST (VExportFileView, AlacResultsEndInTheErrorBoxWithTheTargetUntouched)
{
    ScopedDialogCleanup cleanup;
    ExportSourceDocument doc;
    ASSERT_NE (doc.file, nullptr);
    juce::StringArray boxes;
    // Takes the place of the message box, so no window waits for a click. It records the title and
    // returns true.
    VMessageBox::setHook ([&boxes] (int, const juce::String& title, const juce::String&) { boxes.add (title); return true; });
    const auto target = doc.folder["keep.m4a"];
    // The target exists beforehand with known text, so the last check can tell whether the failed
    // save touched it.
    ASSERT_TRUE (target.replaceWithText ("not audio"));

    RecordingResultListener listener;
    auto* panel = showExport (listener);
    ExportControls c (*panel);
    selectText (*c.codec, "ALAC (.m4a)");
    ScopedFileChoiceAnswers answers ({ target });
    click (panel->getOkButton());
    ASSERT_EQ (listener.calls(), 1);
    saveAsTheMainViewWould (*doc.file, target, listener);
    // The outcome is not asserted, because this save is expected to fail. The error box is the
    // sign to wait for, and it may arrive after the actions have ended.
    waitForActions (*doc.file, 30000);
    EXPECT_TRUE (pumpMessagesUntil ([&boxes] { return boxes.contains ("Error"); }));
    EXPECT_EQ (target.loadFileAsString(), "not audio");
    // The hook refers to the local list boxes, so it is removed before that list goes out of
    // scope.
    VMessageBox::setHook (nullptr);
}
