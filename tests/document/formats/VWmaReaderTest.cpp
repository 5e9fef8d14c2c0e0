/*
 * Decodes WMA files made by ffmpeg and compares the samples with ffmpeg's own decoding of the same
 * file, then offers the reader inputs it has to refuse. VWmaReader opens its file in the
 * constructor, so isOpen() is checked before anything else is asked of it. The tone is first read
 * whole, and that buffer then serves as reference for a second read further back.
 */
#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/formats/VWmaReader.h"

using namespace klangorn::test;

TEST (VWmaReader, DecodesWmaWithItsRateChannelsAndLength)
{
    TempFolder temp;
    struct Case { int rate, channels; const char* codec; };
    // Covers both codec versions, one in stereo at 44100 Hz and one in mono at 22050 Hz.
    for (const auto& c : { Case { 44100, 2, "wmav2" }, Case { 22050, 1, "wmav1" } })
    {
        SCOPED_TRACE (c.codec);
        const auto file = temp["tone.wma"];
        ASSERT_TRUE (makeWithFfmpeg (file, 2.0, c.rate, c.channels, { "-c:a", c.codec, "-b:a", "64k" }));

        VWmaReader reader (file.getFullPathName());
        ASSERT_TRUE (reader.isOpen());
        EXPECT_EQ (reader.sampleRate, (double) c.rate);
        EXPECT_EQ (reader.numChannels, (unsigned int) c.channels);
        // The container states the play time; the codec's block padding may add a little.
        EXPECT_NEAR ((double) reader.lengthInSamples, 2.0 * c.rate, 0.05 * c.rate);

        // Sized from the length the reader reports, so one read covers the whole file.
        juce::AudioBuffer<float> buffer (c.channels, (int) reader.lengthInSamples);
        ASSERT_TRUE (reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
        // Same samples as ffmpeg's own decoder gives.
        const auto decodedByFfmpeg = temp["tone.f32"];
        // Raw little-endian floats without a header, channels interleaved, so the file's size
        // alone gives the frame count.
        ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "f32le", "-c:a", "pcm_f32le",
                                decodedByFfmpeg.getFullPathName() }));
        juce::MemoryBlock reference;
        ASSERT_TRUE (decodedByFfmpeg.loadFileAsData (reference));
        const auto* expected = static_cast<const float*> (reference.getData());
        // In stereo a frame takes 8 bytes: 705600 bytes are 88200 frames, two seconds at 44100 Hz.
        const int referenceFrames = (int) (reference.getSize() / sizeof (float) / (size_t) c.channels);
        // The two lengths may differ by up to 2048 frames, so the loop below stops at the shorter
        // one.
        EXPECT_NEAR ((double) referenceFrames, (double) reader.lengthInSamples, 2048.0);
        for (int i = 0; i < juce::jmin (referenceFrames, buffer.getNumSamples()); ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR (buffer.getSample (ch, i), expected[i * c.channels + ch], 1.0e-6) << "frame " << i;
        // Measures one second starting half a second in, so that two silent decodings cannot pass
        // as equal.
        EXPECT_GT (buffer.getRMSLevel (0, c.rate / 2, c.rate), 0.05f);

        // Reading an earlier range again starts decoding over and gives the same samples.
        juce::AudioBuffer<float> again (c.channels, 1000);
        // The whole file has been read by now, so this start, frame 22050 at 44100 Hz, lies behind
        // the reader's position.
        ASSERT_TRUE (reader.read (&again, 0, 1000, c.rate / 2, true, true));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (again.getSample (0, i), buffer.getSample (0, c.rate / 2 + i));
    }
}

TEST (VWmaReader, RefusesWhatIsNotWma)
{
    TempFolder temp;
    ASSERT_TRUE (writeBytes (temp["noise.wma"], randomBytes (20000, 11)));
    ASSERT_TRUE (writeBytes (temp["empty.wma"], {}));
    ASSERT_TRUE (makeWithFfmpeg (temp["mp3.wma"], 0.5, 44100, 1, { "-f", "mp3", "-c:a", "libmp3lame" }));
    ASSERT_TRUE (writeSineWav (temp["wave.wma"], 44100, 1, 16, 1000));

    // The MP3 and WAV files are valid audio under a .wma name, so the content has to decide and
    // not the extension. The last name is never created.
    for (auto name : { "noise.wma", "empty.wma", "mp3.wma", "wave.wma", "missing.wma" })
    {
        VWmaReader reader (temp[name].getFullPathName());
        EXPECT_FALSE (reader.isOpen()) << name;
    }
    VWmaReader folder (temp.getFile().getFullPathName());
    EXPECT_FALSE (folder.isOpen());
}
