#include "AudioFixtures.h"
#include "DocumentTestHelpers.h"

#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"

#include <atomic>

using namespace klangorn::test;

namespace
{
int countCacheFiles()
{
    return VSettings::getCacheFolder().getNumberOfChildFiles (juce::File::findFiles, "*.pcm")
         + VSettings::getCacheFolder().getNumberOfChildFiles (juce::File::findFiles, "*.pks");
}

/** A copy of a file image with bytes overwritten from the given offset on. */
juce::MemoryBlock withBytes (const juce::MemoryBlock& image, size_t offset, std::initializer_list<juce::uint8> bytes)
{
    juce::MemoryBlock copy (image);
    for (auto byte : bytes)
        copy[offset++] = (char) byte;
    return copy;
}

/** Offset of a chunk id in a file image, or 0 when there is none. */
size_t findChunk (const juce::MemoryBlock& image, const char* id)
{
    for (size_t i = 12; i + 4 <= image.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (image.getData()) + i, id, 4) == 0)
            return i;
    return 0;
}
} // namespace

TEST (VLoadActionReading, DocumentsOpenWithTheirFormatAndTags)
{
    TempFolder temp;
    ASSERT_TRUE (makeWithFfmpeg (temp["song.mp3"], 1.0, 44100, 2, { "-c:a", "libmp3lame", "-metadata", "title=abc", "-metadata", "artist=def" }));
    ASSERT_TRUE (makeWithFfmpeg (temp["song.wma"], 1.0, 22050, 1, { "-c:a", "wmav2" }));
    ASSERT_TRUE (makeWithFfmpeg (temp["song.ogg"], 1.0, 48000, 2, { "-c:a", "libvorbis", "-metadata", "title=ogg title" }));
    ASSERT_TRUE (writeSineWav (temp["song.wav"], 96000, 3, 24, 5000));
    ASSERT_TRUE (writeBytes (temp["data.pcm"], randomBytes (4000 + 44, 9)));

    const auto rawImport = rawImportRecord (8000, 2, 16, 44);

    struct Case { const char* name; VAudioFileInfo given; int format, codec, rate, channels; juce::int64 minLength, maxLength; VAudioFileTags tags; };
    const Case cases[] = {
        { "song.mp3", {}, formatMP3, codecMP3, 44100, 2, 44100, 44100 + 2400, { "abc", "def", "" } },
        { "song.wma", {}, formatWMA, codecWMA, 22050, 1, 22050 - 1100, 22050 + 2048, {} },
        { "song.ogg", {}, formatOgg, codecVorbis, 48000, 2, 48000, 48000, { "ogg title", "", "" } },
        { "song.wav", {}, formatWAV, codecPCM, 96000, 3, 5000, 5000, {} },
        { "data.pcm", rawImport, formatRawPCM, codecPCM, 8000, 2, 1000, 1000, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VAudioFile file (temp[c.name].getFullPathName());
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

TEST (VLoadActionReading, MalformedInputsFailCleanlyAndLeaveNoCache)
{
    // Each failure tells the user once, with a warning box.
    std::atomic<int> warnings { 0 }, otherBoxes { 0 };
    VMessageBox::setHook ([&] (int icon, const juce::String&, const juce::String&) {
        ++(icon == VMessageBox::warningIcon ? warnings : otherBoxes);
        return true;
    });
    TempFolder temp;
    const auto good = temp["good.wav"];
    ASSERT_TRUE (writeSineWav (good, 44100, 2, 16, 4000));
    juce::MemoryBlock wav;
    ASSERT_TRUE (good.loadFileAsData (wav));
    const auto fmt = findWavFormatChunk (wav);
    ASSERT_GT (fmt, 0u);
    const auto patched = [&wav] (size_t field, juce::uint32 value, int bytes) { return withWavFormatField (wav, field, value, bytes); };

    // Headers written by sox and flac, then damaged: AIFF "COMM" holds the channel count at 8 and
    // the 80-bit rate at 16 from its id; FLAC's STREAMINFO holds the rate in bytes 18 to 20.
    const auto goodAiff = temp["good.aiff"];
    const auto goodFlac = temp["good.flac"];
    ASSERT_TRUE (runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", goodAiff.getFullPathName(), "synth", "0.1", "sine", "440" }));
    ASSERT_TRUE (runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", goodFlac.getFullPathName(), "synth", "0.1", "sine", "440" }));
    juce::MemoryBlock aiff, flac;
    ASSERT_TRUE (goodAiff.loadFileAsData (aiff));
    ASSERT_TRUE (goodFlac.loadFileAsData (flac));
    const auto comm = findChunk (aiff, "COMM");
    ASSERT_GT (comm, 0u);
    ASSERT_EQ (juce::String (static_cast<const char*> (flac.getData()), 4), "fLaC");

    struct Case { const char* name; juce::MemoryBlock bytes; VAudioFileInfo given; };
    const Case cases[] = {
        { "truncated.wav", juce::MemoryBlock (wav.getData(), fmt + 12), {} },
        { "rate0.wav", patched (12, 0, 4), {} },
        { "channels0.wav", patched (10, 0, 2), {} },
        { "channels65535.wav", patched (10, 65535, 2), {} },
        { "rate0.aiff", withBytes (aiff, comm + 16, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), {} },
        { "channels0.aiff", withBytes (aiff, comm + 8, { 0, 0 }), {} },
        { "channels65535.aiff", withBytes (aiff, comm + 8, { 0xff, 0xff }), {} },
        { "rate0.flac", withBytes (flac, 18, { 0, 0, (juce::uint8) (flac[20] & 0x0f) }), {} },
        { "rate0.pcm", randomBytes (4000, 8), rawImportRecord (0, 2, 16, 0) },
        { "channels0.pcm", randomBytes (4000, 8), rawImportRecord (44100, 0, 16, 0) },
        { "channels65535.pcm", randomBytes (4000, 8), rawImportRecord (44100, 65535, 16, 0) },
        { "noise.wav", randomBytes (30000, 1), {} },
        { "noise.flac", randomBytes (30000, 2), {} },
        { "noise.mp3", randomBytes (30000, 3), {} },
        { "noise.ogg", randomBytes (30000, 4), {} },
        { "noise.wma", randomBytes (30000, 5), {} },
        { "empty.wav", {}, {} },
    };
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
        EXPECT_EQ (countCacheFiles(), cachesBefore) << c.name;
        EXPECT_TRUE (pumpMessagesUntil ([&warnings] { return warnings > 0; }, 5000)) << c.name;
        EXPECT_EQ (warnings, 1) << c.name;
    }

    // A folder is no file: the load fails before any reader is tried.
    const auto folder = temp["folder.wav"];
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
