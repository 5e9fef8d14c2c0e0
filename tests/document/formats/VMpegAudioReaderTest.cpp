#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/formats/VAudioFileIO.h"

using namespace klangorn::test;

// A read anywhere, by a reader that read elsewhere before or by a fresh one, gives the samples
// that reading the whole file from its start gives, also for a stream whose frames take data from
// the frames before them (lame's bit reservoir) and for MPEG-2's frames of 576 samples.
TEST (VMpegAudioReader, ReadsAnywhereAsFromTheStart)
{
    TempFolder temp;
    for (const auto* options : { "-V 2", "-b 32", "-b 64 --resample 22.05" })
    {
        SCOPED_TRACE (options);
        const auto file = temp["read.mp3"];
        ASSERT_TRUE (runTool ({ "sh", "-c", "sox -r 44100 -c 2 -n -b 16 -t wav - synth 20 pinknoise gain -6 | lame --quiet "
                                                + juce::String (options) + " - '" + file.getFullPathName() + "'" }));
        VAudioFileInfo info;
        VAudioFileTags tags;
        auto whole = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
        ASSERT_NE (whole, nullptr);
        const auto length = (int) whole->lengthInSamples;
        juce::AudioBuffer<float> expected (2, length);
        ASSERT_TRUE (whole->read (&expected, 0, length, 0, true, true));

        auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr);
        for (int from : { length / 2 + 77, length / 3, 10, length - 5000, length / 2 + 2000, 0 })
        {
            juce::AudioBuffer<float> part (2, 4000);
            ASSERT_TRUE (reader->read (&part, 0, 4000, from, true, true));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4000; ++i)
                    ASSERT_EQ (part.getSample (ch, i), expected.getSample (ch, from + i)) << "from " << from << " at " << i;

            auto fresh = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
            ASSERT_NE (fresh, nullptr);
            ASSERT_TRUE (fresh->read (&part, 0, 4000, from, true, true));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4000; ++i)
                    ASSERT_EQ (part.getSample (ch, i), expected.getSample (ch, from + i)) << "fresh, from " << from << " at " << i;
        }
    }
}
