#pragma once

#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/actions/VAction.h"
#include "document/VAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace klangorn::test
{
/** Writes a WAV file whose sample (channel, frame) is value (channel, frame). */
inline bool writeWav (const juce::File& file, int numChannels, double sampleRate, int bitsPerSample, int numFrames,
                      const std::function<float (int, int)>& value)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (c, i, value (c, i));
    return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
}

/** The whole file as decoded by JUCE's reader. */
inline juce::AudioBuffer<float> decodeWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

/** Pumps messages until the document has no queued or running action. */
inline bool waitForActions (VAudioFile& file, int timeoutMs = 20000)
{
    const bool idle = pumpMessagesUntil ([&file] { return ! file.hasPendingActions(); }, timeoutMs);
    pumpMessages (5);
    return idle;
}

/** Waits for the document's actions without delivering messages (for long runs of edits). */
inline bool waitForActionsQuietly (VAudioFile& file, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (file.hasPendingActions())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

/** The document's current audio, read through its cache map. */
inline juce::AudioBuffer<float> readAll (VAudioFile& file)
{
    juce::AudioBuffer<float> buffer (juce::jmax (1, file.getNumChannels()), (int) file.getLength());
    buffer.clear();
    file.getSamples (buffer, 0);
    return buffer;
}

/** A document loaded from a WAV written with the given content (32-bit float unless asked
    otherwise, so every sample is exact), once its load has finished. */
struct LoadedDocument
{
    LoadedDocument (int numChannels, double sampleRate, int numFrames, const std::function<float (int, int)>& value,
                    int bitsPerSample = 32)
    {
        wavFile = temp["source.wav"];
        writeWav (wavFile, numChannels, sampleRate, bitsPerSample, numFrames, value);
        file = std::make_unique<VAudioFile> (wavFile.getFullPathName());
        file->load();
        waitForActions (*file);
    }

    /** Queues the action (the document owns it) and waits until the document is idle again. */
    void apply (VAction* action, int timeoutMs = 20000)
    {
        file->addAction (std::unique_ptr<VAction> (action));
        waitForActions (*file, timeoutMs);
    }

    VAudioFile& operator*() { return *file; }
    VAudioFile* operator->() { return file.get(); }

    TempFolder temp;
    juce::File wavFile;
    std::unique_ptr<VAudioFile> file;
};

/** True when the file opens as a document, and ffmpeg decodes it, with as many frames as `source`
    and its audio where the source has it (matchingLag 0). */
inline ::testing::AssertionResult opensAlignedWith (const juce::File& file, const juce::AudioBuffer<float>& source)
{
    constexpr int maxLag = 2400;
    VAudioFile document (file.getFullPathName());
    document.load();
    if (! waitForActions (document) || document.getStatus() != statusReady)
        return ::testing::AssertionFailure() << "does not open";
    const auto opened = readAll (document);
    const auto decoded = decodeWithFfmpeg (file);
    const int openedLag = matchingLag (source, opened, maxLag), decodedLag = matchingLag (source, decoded, maxLag);
    if (opened.getNumSamples() != source.getNumSamples() || openedLag != 0
        || decoded.getNumSamples() != source.getNumSamples() || decodedLag != 0)
        return ::testing::AssertionFailure() << source.getNumSamples() << " frames opened as " << opened.getNumSamples()
                                             << " at lag " << openedLag << ", decoded by ffmpeg as " << decoded.getNumSamples()
                                             << " at lag " << decodedLag;
    return ::testing::AssertionSuccess();
}

/** True when both buffers have the same shape and bit-identical samples. */
inline ::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return ::testing::AssertionFailure() << "shape " << a.getNumChannels() << "x" << a.getNumSamples()
                                             << " vs " << b.getNumChannels() << "x" << b.getNumSamples();
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return ::testing::AssertionFailure() << "channel " << c << " frame " << i << ": "
                                                     << a.getSample (c, i) << " vs " << b.getSample (c, i);
    return ::testing::AssertionSuccess();
}
/** A remove without crossfade: the entry removes its range and holds no frames. */
class TestRemoveAction : public VAction
{
public:
    TestRemoveAction (VAudioFile* owner, juce::Range<juce::int64> removed) : VAction (owner, "Remove")
    {
        type = actionRemove;
        range = removed;
    }

protected:
    void run() override {}
};

/** Inserts numFrames frames of a constant at a position through the usual block pattern. */
class TestInsertAction : public VAction
{
public:
    TestInsertAction (VAudioFile* owner, juce::int64 position, int frames, float level)
        : VAction (owner, "Insert"), numFrames (frames), value (level)
    {
        type = actionInsert;
        range = { position, position };
    }

    std::function<void()> beforeEachBlock;

protected:
    void run() override
    {
        file->setStatus (statusBusy);
        if (! openOutputCache (file->getNumChannels(), file->getSampleRate()))
            return;
        const int blockSize = getBlockSize (file->getSampleRate());
        const int numBlocks = getNumBlocks (numFrames, blockSize);
        juce::AudioBuffer<float> block;
        for (int i = 0; i < numBlocks; ++i)
        {
            if (beforeEachBlock)
                beforeEachBlock();
            const int n = juce::jmin (blockSize, numFrames - i * blockSize);
            if (n > 0)
            {
                block.setSize (file->getNumChannels(), n);
                for (int c = 0; c < block.getNumChannels(); ++c)
                    juce::FloatVectorOperations::fill (block.getWritePointer (c), value, n);
                outputCache.writeSamples (block);
                outputCache.addPeaks (block);
            }
            reportBlockProgress (i, numBlocks);
            if (shouldExit())
                break;
        }
        range = { range.getStart(), range.getStart() + outputCache.getNumFrames() };
        outputCache.close();
    }

private:
    int numFrames;
    float value;
};
} // namespace klangorn::test
