/*
 * Opens generated files in many formats, raw sample data and damaged input through VAudioFile and
 * checks what the user ends up with. Each case writes a file to a temporary folder, gives the
 * document its known format with setInfo, calls load, waits for the queued action and then looks
 * at status, info, length or tags. Messages are caught by a hook on VMessageBox, which is global
 * and captures the test's local variables, so each test that sets it clears it at the end.
 */
#include "AudioFixtures.h"
#include "DocumentTestHelpers.h"
#include "MalformedAudioInputs.h"

#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"

#include <atomic>

using namespace klangorn::test;

namespace
{
// Counts sample and peak files directly inside the shared cache folder, whichever document they
// belong to. Only a difference between two counts means anything, and no other document may be
// loading in between.
int countCacheFiles()
{
    return VSettings::getCacheFolder().getNumberOfChildFiles (juce::File::findFiles, "*.pcm")
         + VSettings::getCacheFolder().getNumberOfChildFiles (juce::File::findFiles, "*.pks");
}
} // namespace

TEST (VLoadActionReading, DocumentsOpenWithTheirFormatAndTags)
{
    TempFolder temp;
    ASSERT_TRUE (makeWithFfmpeg (temp["song.mp3"], 1.0, 44100, 2, { "-c:a", "libmp3lame", "-metadata", "title=abc", "-metadata", "artist=def" }));
    ASSERT_TRUE (makeWithFfmpeg (temp["song.wma"], 1.0, 22050, 1, { "-c:a", "wmav2" }));
    ASSERT_TRUE (makeWithFfmpeg (temp["song.mp2"], 1.0, 48000, 2, { "-c:a", "mp2" }));
    // Without the explicit -f option ffmpeg would choose the container from the .mp3 name. The
    // option keeps this a plain Layer II stream under a misleading extension.
    ASSERT_TRUE (makeWithFfmpeg (temp["layer2.mp3"], 1.0, 44100, 1, { "-c:a", "mp2", "-f", "mp2" }));
    ASSERT_TRUE (makeWithFfmpeg (temp["song.ogg"], 1.0, 48000, 2, { "-c:a", "libvorbis", "-metadata", "title=ogg title" }));
    ASSERT_TRUE (writeSineWav (temp["song.wav"], 96000, 3, 24, 5000));
    // The raw import skips 44 bytes, and the remaining 4000 hold 1000 frames of two 16-bit
    // channels (4000 / 4).
    ASSERT_TRUE (writeBytes (temp["data.pcm"], randomBytes (4000 + 44, 9)));

    const auto rawImport = rawImportRecord (8000, 2, 16, 44);

    // The length is a range because lossy encoders work in whole blocks and may pad the audio. One
    // Layer II frame is 1152 samples, which is the slack given to the MP2 cases. Ogg, WAV and raw
    // data must be exact, so both limits are equal there.
    struct Case { const char* name; VAudioFileInfo given; int format, codec, rate, channels; juce::int64 minLength, maxLength; VAudioFileTags tags; };
    const Case cases[] = {
        { "song.mp3", {}, formatMP3, codecMP3, 44100, 2, 44100, 44100 + 2400, { "abc", "def", "" } },
        { "song.wma", {}, formatWMA, codecWMA, 22050, 1, 22050 - 1100, 22050 + 2048, {} },
        // Layer II is MP2 whatever the name says.
        { "song.mp2", {}, formatMP2, codecMP2, 48000, 2, 48000, 48000 + 1152, {} },
        { "layer2.mp3", {}, formatMP2, codecMP2, 44100, 1, 44100, 44100 + 1152, {} },
        { "song.ogg", {}, formatOgg, codecVorbis, 48000, 2, 48000, 48000, { "ogg title", "", "" } },
        { "song.wav", {}, formatWAV, codecPCM, 96000, 3, 5000, 5000, {} },
        { "data.pcm", rawImport, formatRawPCM, codecPCM, 8000, 2, 1000, 1000, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VAudioFile file (temp[c.name].getFullPathName());
        // This must come before load, because raw data has no header and the reader learns its
        // rate, channels, depth and offset only from here. The other cases pass an empty info and
        // rely on what the file itself says.
        file.setInfo (c.given);
        file.load();
        ASSERT_TRUE (waitForActions (file));
        ASSERT_EQ (file.getStatus(), statusReady);
        const auto info = file.getInfo();
        EXPECT_EQ (info.format, c.format);
        EXPECT_EQ (info.codec, c.codec);
        EXPECT_EQ (info.sampleRate, c.rate);
        EXPECT_EQ (info.numChannels, c.channels);
        EXPECT_GE (file.getLength(), c.minLength);
        EXPECT_LE (file.getLength(), c.maxLength);
        EXPECT_EQ (file.getTags(), c.tags);
    }
}

// Raw sample data opened as any file is opened (the Open chooser, a drop, the command line) has
// nothing to state its rate, channels and depth: the box sends the user to the import that asks
// for them. Other unreadable files, and a raw import that fails, say only that they cannot be read.
TEST (VLoadActionReading, RawDataOpenedAsAFilePointsToTheRawImport)
{
    juce::CriticalSection lock;
    juce::StringArray texts;
    // Returns a copy made under the lock, so the result can be compared without holding it. The
    // hook and the reset between cases take the same lock.
    const auto shown = [&] { const juce::ScopedLock sl (lock); return texts; };
    VMessageBox::setHook ([&] (int, const juce::String&, const juce::String& text)
                          {
                              const juce::ScopedLock sl (lock);
                              texts.add (text);
                              return true;
                          });
    TempFolder temp;
    const juce::String importHint ("raw sample data has no header that gives its sample rate, channels and bit depth. "
                                   "Use File > Import Raw Data... to open it with them.");
    // The import dialog gives the rate, channels and depth (and an offset) only.
    const auto fromImportDialog = VAudioFileInfo::make (codecNone, formatNone, 44100, 2, 16);
    // The hint depends on the .pcm extension, in either letter case, together with an empty info.
    // A .raw file gets the plain message, and so do .pcm files that came with import settings but
    // hold no audio: one is empty, and the other has 100 bytes against an offset of 4096.
    struct Case { const char* name; size_t bytes; VAudioFileInfo given; juce::String says; };
    const Case cases[] = {
        { "take.pcm", 30000, {}, "The file \"take.pcm\" cannot be opened as it is: " + importHint },
        { "TAKE2.PCM", 30000, {}, "The file \"TAKE2.PCM\" cannot be opened as it is: " + importHint },
        { "take.raw", 30000, {}, "The file \"take.raw\" cannot be read." },
        { "empty.pcm", 0, fromImportDialog, "The file \"empty.pcm\" cannot be read." },
        { "short.pcm", 100, rawImportRecord (44100, 2, 16, 4096), "The file \"short.pcm\" cannot be read." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeBytes (temp[c.name], randomBytes (c.bytes, 7)));
        {
            const juce::ScopedLock sl (lock);
            // Texts are dropped before each load, so the comparison below sees this case's message
            // alone.
            texts.clear();
        }
        VAudioFile file (temp[c.name].getFullPathName());
        file.setInfo (c.given);
        file.load();
        ASSERT_TRUE (waitForActions (file));
        EXPECT_EQ (file.getStatus(), statusLoadFailed);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown().isEmpty(); }));
        // The whole list is compared, so a second box already shown for the same failure would
        // fail the case as well as a wrong text.
        EXPECT_EQ (shown(), juce::StringArray (c.says));
    }
    VMessageBox::setHook (nullptr);
}

TEST (VLoadActionReading, MalformedInputsFailCleanlyAndLeaveNoCache)
{
    // Each failure tells the user once, with a warning box.
    std::atomic<int> warnings { 0 }, otherBoxes { 0 };
    VMessageBox::setHook ([&] (int icon, const juce::String&, const juce::String&) {
        // Both branches name an atomic counter, so the conditional picks which one is incremented.
        // warnings is reset for each case, while otherBoxes runs on to the end, where it must
        // still be 0.
        ++(icon == VMessageBox::warningIcon ? warnings : otherBoxes);
        return true;
    });
    TempFolder temp;
    const auto cases = makeMalformedAudioInputs (temp.getFile());
    ASSERT_FALSE (cases.empty());

    // The baseline is taken once, since every failed load must bring the folder back to the same
    // count.
    const int cachesBefore = countCacheFiles();
    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeBytes (temp[c.name], c.bytes));
        warnings = 0;
        VAudioFile file (temp[c.name].getFullPathName());
        file.setInfo (c.given);
        file.load();
        ASSERT_TRUE (waitForActions (file)) << c.name;
        EXPECT_EQ (file.getStatus(), statusLoadFailed) << c.name;
        EXPECT_EQ (file.getLength(), 0) << c.name;
        // The document is still open here, so the failed load itself must have removed its files.
        // Leaving that to the destructor would not pass.
        EXPECT_EQ (countCacheFiles(), cachesBefore) << c.name;
        EXPECT_TRUE (pumpMessagesUntil ([&warnings] { return warnings > 0; })) << c.name;
        EXPECT_EQ (warnings, 1) << c.name;
    }

    // A folder is no file: the load fails before any reader is tried.
    const auto folder = temp["folder.wav"];
    // The .wav name makes the folder look like a supported file, so its extension can't be the
    // reason for the failure.
    ASSERT_TRUE (folder.createDirectory());
    VAudioFile file (folder.getFullPathName());
    file.load();
    ASSERT_TRUE (waitForActions (file));
    EXPECT_EQ (file.getStatus(), statusLoadFailed);
    EXPECT_EQ (file.getLength(), 0);
    EXPECT_EQ (countCacheFiles(), cachesBefore);
    EXPECT_EQ (otherBoxes, 0);
    VMessageBox::setHook (nullptr);
}
