/*
 * Checks how VLoadAction reads a file in blocks, which headers it refuses and how a document
 * without a file starts. CountingLoadAction wraps the reader that the real action creates in a
 * CountingReader, which forwards each read and notes its size in a ReadLog owned by the test. The
 * log is compared with block counts worked out from the file's length, and the cached samples with
 * those from JUCE's own WAV reader. The remaining tests use the ordinary load call and look at
 * status, length and history.
 */
#include "DocumentTestHelpers.h"

#include "document/actions/VLoadAction.h"
#include "document/actions/VNewAction.h"
#include "platform/VMessageBox.h"

using namespace klangorn::test;

namespace
{
struct ReadLog
{
    // Atomic because one load may decode with several readers, which all add to the same log.
    std::atomic<int> largestRead { 0 }, reads { 0 };
};

/** Passes reads through to a real reader and logs their sizes. */
class CountingReader : public VAudioFileReader
{
public:
    // The base class is initialised before inner takes over the pointer, so source can still be
    // asked for its format name. In the body source is already empty, and the description has to
    // come from inner. The base gets no stream of its own, as the wrapped reader does the reading.
    CountingReader (std::unique_ptr<VAudioFileReader> source, ReadLog& l)
        : VAudioFileReader (nullptr, source->getFormatName()), inner (std::move (source)), log (l)
    {
        describeAs (*inner);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        log.largestRead = juce::jmax (log.largestRead.load(), numSamples);
        ++log.reads;
        const bool read = inner->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
        // The count of delivered frames is asked of this object, not of the wrapped reader, so it
        // must be carried over after each read.
        framesLastDelivered = inner->getFramesLastDelivered();
        return read;
    }

private:
    std::unique_ptr<VAudioFileReader> inner;
    ReadLog& log;
};

class CountingLoadAction : public VLoadAction
{
public:
    CountingLoadAction (VAudioFile* owner, ReadLog& l) : VLoadAction (owner), log (l) {}

protected:
    std::unique_ptr<VAudioFileReader> createReader() override
    {
        auto real = VLoadAction::createReader();
        // A null reader is passed on unwrapped, so a file that can't be opened fails just as it
        // would without the counting.
        if (real == nullptr)
            return nullptr;
        return std::make_unique<CountingReader> (std::move (real), log);
    }

private:
    ReadLog& log;
};

/** A WAV header with the given rate and channel count in front of a few bytes of data. */
juce::MemoryBlock wavHeader (juce::uint32 sampleRate, juce::uint16 channels)
{
    juce::MemoryOutputStream out;
    const juce::uint16 bits = 16;
    // At 16 bits and two channels a frame takes 4 bytes, so 64 bytes make the 16 frames expected
    // of the usable file.
    const juce::uint32 dataBytes = 64;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the data.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    // The cast keeps the bit pattern, so 4000000000 is written unchanged and reads back as
    // -294967296 where the field is taken as signed.
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * channels * bits / 8));
    out.writeShort ((short) (channels * bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (juce::uint32 i = 0; i < dataBytes; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (VLoadAction, StreamsTheFileInThreeSecondBlocks)
{
    TempFolder folder;
    const auto wav = folder["long.wav"];
    const double rate = 8000.0;
    // That is 160007 frames. Blocks of three seconds hold 24000 frames, so six of them cover
    // 144000 and a seventh read takes the last 16007.
    const int frames = (int) rate * 20 + 7;
    // The pattern repeats only after 30011 frames, more than a block, so blocks stored in the
    // wrong order would show up as wrong samples.
    ASSERT_TRUE (writeWav (wav, 2, rate, 16, frames, [] (int c, int i) { return (float) ((i * 7 + c * 3) % 30011) / 32768.0f; }));

    VAudioFile file (wav.getFullPathName());
    ReadLog log;
    // The action is queued by hand because load would create the ordinary one, which has no log.
    file.addAction (std::unique_ptr<VAction> (new CountingLoadAction (&file, log)));
    ASSERT_TRUE (waitForActions (file));

    ASSERT_EQ (file.getLength(), frames);
    EXPECT_LE (log.largestRead.load(), (int) rate * 3);   // never the whole file at once
    EXPECT_EQ (log.reads.load(), 7);                      // six full blocks and a short one
    auto& cache = file.getHistoryEntry (0)->getOutputCache();
    EXPECT_EQ (cache.getNumFrames(), frames);
    // Blocks decoded out of order (several decoders) still land in order, as one reader reads them.
    juce::AudioBuffer<float> back (2, frames), expected (2, frames);
    juce::MemoryBlock scratch;
    // A frame count of 0 asks for everything from the start position, so the call must return the
    // full length.
    ASSERT_EQ (cache.readSamples (back, scratch, 0, 0, 0), frames);
    juce::WavAudioFormat wavFormat;
    // The reader takes over the released stream, and the true argument has the stream deleted if
    // the format refuses it.
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_TRUE (reader->read (&expected, 0, frames, 0, true, true));
    // Mismatches are counted so that a broken load gives one failure instead of one for each of
    // 320014 samples.
    int wrong = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            wrong += back.getSample (c, i) != expected.getSample (c, i) ? 1 : 0;
    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (file.getProgress(), 1.0f);
    // There is one peak for every 100 frames, rounded up, so 160007 frames give 1601.
    EXPECT_EQ (file.getNumPeaks(), (frames + 99) / 100);
}

TEST (VLoadAction, BlockCountsAtTheEdges)
{
    TempFolder folder;
    // 24000 frames fill one block exactly and must not cause an extra empty read, while one more
    // frame needs a second read. A file with no frames is never read, yet the load still succeeds
    // with an unmodified document.
    const struct { int frames; int reads; } cases[] = { { 24000, 1 }, { 24001, 2 }, { 0, 0 } };
    for (const auto& c : cases)
    {
        const auto wav = folder["edge.wav"];
        ASSERT_TRUE (writeWav (wav, 1, 8000.0, 16, c.frames, [] (int, int i) { return (float) (i % 7) / 8.0f; }));
        VAudioFile file (wav.getFullPathName());
        ReadLog log;
        file.addAction (std::unique_ptr<VAction> (new CountingLoadAction (&file, log)));
        ASSERT_TRUE (waitForActions (file));
        EXPECT_EQ (log.reads.load(), c.reads) << c.frames;
        EXPECT_EQ (file.getLength(), c.frames);
        EXPECT_EQ (file.getStatus(), statusReady);
        EXPECT_FALSE (file.isModified());
        ASSERT_EQ (file.getNumHistoryEntries(), 1);
        EXPECT_TRUE (file.getHistoryEntry (0)->getOutputCache().filesExist());   // empty pair for 0 frames
    }
}

TEST (VLoadAction, DamagedHeadersAndUnreadableFilesFailTheLoad)
{
    VMessageBox::setHook ([] (int, const juce::String&, const juce::String&) { return true; });
    TempFolder folder;
    // The last case differs from the others only in its rate and channel count. It shows that the
    // header is otherwise valid, so the refusals come from those fields.
    const struct { const char* name; juce::uint32 rate; juce::uint16 channels; } cases[] = {
        { "fast.wav", 1000000, 2 },          // above 768000 Hz
        { "huge.wav", 4000000000u, 2 },      // does not fit the signed field
        { "wide.wav", 44100, 40 },           // more than 32 channels
        { "fine.wav", 44100, 2 },
    };
    for (const auto& c : cases)
    {
        const auto path = folder[c.name];
        // wavHeader is called twice, once for the bytes and once for their size. Both temporary
        // blocks live until the end of the statement, so the pointer stays valid during the write.
        ASSERT_TRUE (path.replaceWithData (wavHeader (c.rate, c.channels).getData(), wavHeader (c.rate, c.channels).getSize()));
        VAudioFile file (path.getFullPathName());
        file.load();
        ASSERT_TRUE (waitForActions (file));
        const bool usable = juce::String (c.name) == "fine.wav";
        EXPECT_EQ (file.getStatus(), usable ? statusReady : statusLoadFailed) << c.name;
        EXPECT_EQ (file.getNumHistoryEntries(), usable ? 1 : 0) << c.name;
        EXPECT_EQ (file.getLength(), usable ? 16 : 0) << c.name;
    }

    // The name promises a WAV file but the content has no header, so the extension alone must not
    // get it loaded.
    const auto text = folder["notes.wav"];
    text.replaceWithText ("not audio");
    VAudioFile file (text.getFullPathName());
    file.load();
    ASSERT_TRUE (waitForActions (file));
    EXPECT_EQ (file.getStatus(), statusLoadFailed);
    VMessageBox::setHook (nullptr);
}

TEST (VLoadAction, NewDocumentStartsEmptyWithoutCacheFiles)
{
    VAudioFile file ({});
    auto info = file.getInfo();
    // Without a file nothing else can supply the rate and channel count, so they are set before
    // load.
    info.sampleRate = 44100;
    info.numChannels = 2;
    file.setInfo (info);
    file.load();
    ASSERT_TRUE (waitForActions (file));
    ASSERT_EQ (file.getNumHistoryEntries(), 1);
    auto* entry = file.getHistoryEntry (0);
    EXPECT_EQ (entry->getJobName(), "New");
    EXPECT_EQ (entry->getType(), actionLoad);
    EXPECT_TRUE (entry->getRange().isEmpty());
    // A loaded file with no frames still has its pair of cache files, but a new document has none,
    // so code working on the first history entry can't count on them.
    EXPECT_FALSE (entry->getOutputCache().filesExist());
    EXPECT_EQ (file.getLength(), 0);
    EXPECT_EQ (file.getStatus(), statusReady);

    // The document is ready by now, so this call must queue nothing. The check follows at once,
    // before a wrongly queued action could finish unnoticed.
    file.load();   // only in status new
    EXPECT_FALSE (file.hasPendingActions());
}
