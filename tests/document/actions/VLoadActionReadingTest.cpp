#include "AudioFixtures.h"
#include "DocumentTestHelpers.h"

#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"

using namespace klangorn::test;

namespace
{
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
    VMessageBox::setHook ([] (int, const juce::String&, const juce::String&) { return true; });
    TempFolder temp;
    const auto good = temp["good.wav"];
    ASSERT_TRUE (writeSineWav (good, 44100, 2, 16, 4000));
    juce::MemoryBlock wav;
    ASSERT_TRUE (good.loadFileAsData (wav));
    const auto fmt = findWavFormatChunk (wav);
    ASSERT_GT (fmt, 0u);
    const auto patched = [&wav] (size_t field, juce::uint32 value, int bytes) { return withWavFormatField (wav, field, value, bytes); };

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "truncated.wav", juce::MemoryBlock (wav.getData(), fmt + 12) },
        { "rate0.wav", patched (12, 0, 4) },
        { "channels65535.wav", patched (10, 65535, 2) },
        { "noise.wav", randomBytes (30000, 1) },
        { "noise.flac", randomBytes (30000, 2) },
        { "noise.mp3", randomBytes (30000, 3) },
        { "noise.ogg", randomBytes (30000, 4) },
        { "noise.wma", randomBytes (30000, 5) },
        { "empty.wav", {} },
    };
    const int cachesBefore = countCacheFiles();
    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeBytes (temp[c.name], c.bytes));
        VAudioFile file (temp[c.name].getFullPathName());
        file.load();
        ASSERT_TRUE (waitForActions (file)) << c.name;
        EXPECT_EQ (file.getStatus(), statusLoadFailed) << c.name;
        EXPECT_EQ (file.getLength(), 0) << c.name;
        EXPECT_EQ (countCacheFiles(), cachesBefore) << c.name;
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
    VMessageBox::setHook (nullptr);
}
