// Damaged files found by the fuzzers (fuzz/): each must open as a sane reader or not at all.
#include "KlangornTestSupport.h"

#include "document/VAudioFormatManager.h"
#include "document/VSoundFileReader.h"

namespace
{
void appendChunk (juce::MemoryOutputStream& out, const char* id, juce::uint32 declaredLength, const void* body, size_t size)
{
    out.write (id, 4);
    out.writeInt ((int) declaredLength);
    out.write (body, size);
}

/** A mono 16-bit WAV of four samples whose "smpl" chunk claims declaredLength bytes. */
juce::MemoryBlock wavWithSampleChunkClaiming (juce::uint32 declaredLength)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    const juce::int16 fmt[] = { 1, 1, (juce::int16) 44100, 0, (juce::int16) (44100 * 2), 0, 2, 16 };
    appendChunk (body, "fmt ", 16, fmt, sizeof (fmt));
    const char smpl[36] = {};
    appendChunk (body, "smpl", declaredLength, smpl, sizeof (smpl));
    const juce::int16 samples[] = { 1000, -1000, 2000, -2000 };
    appendChunk (body, "data", sizeof (samples), samples, sizeof (samples));

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}
} // namespace

// JUCE's WAV reader allocated the claimed 3 GB for the chunk (the 32-bit build then wrote to the
// failed allocation); such a file now goes to the libsndfile reader, or opens not at all.
TEST (VAudioFileIODamagedFile, WavChunkLongerThanTheFileDoesNotReachJuceReader)
{
    klangorn::test::TempFolder temp;
    struct Case
    {
        juce::uint32 declared;
        bool damaged;
    };
    for (const auto c : { Case { 36, false }, Case { 3199803965u, true }, Case { 0xFFFFFFF0u, true } })
    {
        SCOPED_TRACE (c.declared);
        const auto file = temp["smpl.wav"];
        const auto data = wavWithSampleChunkClaiming (c.declared);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFormatManager().createReaderFor (file.getFullPathName(), info, tags);
        if (! c.damaged)
        {
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->getFormatName(), "WAV file");
            EXPECT_EQ (reader->lengthInSamples, 4);
            continue;
        }
        if (reader != nullptr)
        {
            EXPECT_NE (dynamic_cast<VSoundFileReader*> (reader.get()), nullptr) << reader->getFormatName();
            EXPECT_LE (reader->lengthInSamples, 4);
        }
    }
}
