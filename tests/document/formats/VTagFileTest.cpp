/*
 * Writes title, artist and album into small generated audio files through VTagFile and reads them
 * back, then tries paths that hold no tags, no audio or no file. Every test builds its files in
 * its own TempFolder, so nothing carries over from one to the next. A plain VAudioFileTags {}
 * stands for "nothing read" in the comparisons.
 */
#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/formats/VTagFile.h"

using namespace klangorn::test;

TEST (VTagFile, TagsRoundTripIncludingChineseTexts)
{
    TempFolder temp;
    ASSERT_TRUE (makeWithFfmpeg (temp["song.mp3"], 0.5, 44100, 1, { "-c:a", "libmp3lame" }));
    ASSERT_TRUE (makeWithFfmpeg (temp["song.wma"], 0.5, 44100, 1, { "-c:a", "wmav2" }));
    ASSERT_TRUE (writeSineWav (temp["song.wav"], 44100, 1, 16, 1000));
    ASSERT_TRUE (makeWithFfmpeg (temp["song.ogg"], 0.5, 44100, 1, { "-c:a", "libvorbis" }));

    // The title is twelve UTF-8 bytes for four characters, so storing it in a single-byte text
    // encoding would not bring it back.
    const VAudioFileTags tags { juce::String::fromUTF8 ("\xe6\xb5\x8b\xe8\xaf\x95\xe6\xa0\x87\xe9\xa2\x98"), // 测试标题
                                juce::String::fromUTF8 ("Artist \xc3\xa9"), "abc" };
    for (auto name : { "song.mp3", "song.wma", "song.wav", "song.ogg" })
    {
        SCOPED_TRACE (name);
        const auto path = temp[name].getFullPathName();
        EXPECT_TRUE (VTagFile::writeTags (path, tags));
        const auto read = VTagFile::readTags (path);
        EXPECT_EQ (read.title, tags.title);
        EXPECT_EQ (read.artist, juce::String::fromUTF8 ("Artist \xc3\xa9"));
        EXPECT_EQ (read.album, "abc");
    }
}

TEST (VTagFile, FilesWithoutTagsOrNotThereReadEmptyAndAreLeftAlone)
{
    TempFolder temp;
    // The extra options keep ffmpeg from adding its Xing frame and its ID3v2 header, so the MP3
    // starts without tags.
    ASSERT_TRUE (makeWithFfmpeg (temp["plain.mp3"], 0.2, 44100, 1, { "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0" }));
    EXPECT_EQ (VTagFile::readTags (temp["plain.mp3"].getFullPathName()), VAudioFileTags {});

    ASSERT_TRUE (writeBytes (temp["noise.xyz"], randomBytes (3000, 5)));
    juce::MemoryBlock before, after;
    ASSERT_TRUE (temp["noise.xyz"].loadFileAsData (before));
    EXPECT_EQ (VTagFile::readTags (temp["noise.xyz"].getFullPathName()), VAudioFileTags {});
    // The return value is not checked here; the byte comparison below is what counts.
    VTagFile::writeTags (temp["noise.xyz"].getFullPathName(), { "t", "a", "b" });
    ASSERT_TRUE (temp["noise.xyz"].loadFileAsData (after));
    EXPECT_EQ (after, before);

    // A failed write must not leave a new file behind either.
    EXPECT_FALSE (VTagFile::writeTags (temp["missing.mp3"].getFullPathName(), { "t", "a", "b" }));
    EXPECT_FALSE (temp["missing.mp3"].exists());
    EXPECT_EQ (VTagFile::readTags (temp.getFile().getFullPathName()), VAudioFileTags {});
    EXPECT_EQ (VTagFile::readTags (""), VAudioFileTags {});
}
