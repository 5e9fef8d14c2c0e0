/*
 * Settles on one source cache, then rebuilds its audio block by block in the action's output
 * cache. The source is the clipboard action's output, the cache the caller gave, or the one
 * generateFromProcessor() fills. From there the three cases share one path: read, convert to the
 * document's rate and channels, crossfade the first and last block with document audio around the
 * insertion point, write. The range is set at the end from the frames really written.
 */
#include "document/actions/VInsertAction.h"

#include "document/actions/VActionBlocks.h"
#include "document/VAudioFile.h"
#include "document/storage/VCrossfadeCurve.h"
#include "document/conversion/VSampleTypeConverter.h"

#include <cmath>

namespace
{
constexpr int copyWaitSliceMs = 50;
} // namespace


// The processor counts only when sourceCache is null: run() prefers a cache it was given.
VInsertAction::VInsertAction (VAudioFile* owner, VAudioCache* sourceCache, VActionProcessor* generator)
    : VAction (owner, NEEDS_TRANS ("Insert")), source (sourceCache), processor (generator)
{
    type = actionInsert;
}

VInsertAction::VInsertAction (VAudioFile* owner, VCopyAction::Ptr copy)
    : VAction (owner, NEEDS_TRANS ("Insert")), clipboard (std::move (copy))
{
    type = actionInsert;
}

// Defined here because the header only forward-declares VSampleTypeConverter, and unique_ptr needs
// the complete type to delete it.
VInsertAction::~VInsertAction()
{
    converter.reset();
    processor = nullptr;
}

// Renders at the document's own rate and channel count, so run() has no rate to convert
// afterwards. It uses the processor up: a second call returns null.
VAudioCache* VInsertAction::generateFromProcessor()
{
    if (file == nullptr || processor == nullptr)
        return nullptr;

    auto generator = processor;
    processor = nullptr;
    const auto total = generator->getGeneratedLength();
    if (total < 1)
        return nullptr;

    const int rate = file->getSampleRate();
    const int numChannels = file->getNumChannels();
    const VActionBlocks layout (total, getBlockSize (rate));

    generated = std::make_unique<VAudioCache>();
    generated->setName (file->makeCacheName());
    generated->setFormat (rate, numChannels);
    file->setProgress (0.0f);
    if (! generated->openForWriting())
    {
        generated.reset();
        return nullptr;
    }

    generator->setNonRealtime (true);
    generator->prepare ((double) rate, layout.getLongest(), file, file->getHostPlayHead());

    juce::AudioBuffer<float> block;
    bool written = true;
    for (int i = 0; i < layout.numBlocks && written; ++i)
    {
        block.setSize (numChannels, layout.getLength (i), false, false, true);
        block.clear();
        generator->process (block);
        written = generated->writeSamples (block) && generated->addPeaks (block);
        // Rendering fills the first half of the progress bar: with 4 blocks it goes from 1/8 to
        // 4/8, and run() carries on from 0.5.
        file->setProgress ((float) (i + 1) / (float) (2 * layout.numBlocks));
    }

    // close() stands first so that it runs after a failed write too; the other order would skip
    // it.
    written = generated->close() && written;
    generator->setNonRealtime (false);
    if (! written)
    {
        failCacheWrite (*generated);
        generated.reset();
        return nullptr;
    }
    return generated.get();
}

void VInsertAction::run()
{
    // The clipboard stays in use only while this insert runs.
    struct ReleaseClipboard
    {
        VInsertAction& action;
        // Runs on every return path below. source is cleared as well, since it may point into the
        // output cache of the clipboard action released here.
        ~ReleaseClipboard() { action.source = nullptr; action.clipboard.reset(); }
    } releaseClipboard { *this };

    if (file == nullptr)
        return;

    file->setStatus (statusBusy);
    file->setProgress (0.0f);

    if (clipboard != nullptr)
    {
        // A paste may be queued on another document before the copy it reads has been written.
        // Closing this document stops the wait.
        while (! clipboard->waitUntilDone (copyWaitSliceMs))
        {
            if (shouldExit())
            {
                file->setStatus (statusReady);
                return;
            }
        }
        source = &clipboard->getOutputCache();
    }

    // Must be read before the call below, which clears processor.
    const bool isGenerated = source == nullptr && processor != nullptr;
    if (isGenerated)
        source = generateFromProcessor();

    // Also keeps a zero source rate away from the integer division in convertedLength.
    if (source == nullptr || source->getNumFrames() <= 0 || source->getSampleRate() <= 0 || source->getNumChannels() <= 0)
    {
        // A failed render has already given its own reason, which this message must not replace.
        if (! hasFailed())
            fail (TRANS ("There is no audio to insert. The file is unchanged."));
        file->setStatus (statusReady);
        return;
    }

    const double sourceRate = source->getSampleRate();
    const double fileRate = file->getSampleRate();
    const int numChannels = file->getNumChannels();
    converter = std::make_unique<VSampleTypeConverter> (sourceRate, fileRate, source->getNumChannels());

    const auto sourceLength = source->getNumFrames();
    const auto start = range.getStart();
    const auto mapLength = file->getLength();
    // Lengths in exact integer arithmetic: 48000 frames at 48 kHz are 44100 frames at 44.1 kHz.
    auto convertedLength = [&] (juce::int64 frames)
    {
        return (int) (frames * (juce::int64) fileRate / (juce::int64) sourceRate);
    };
    const int insertedLength = convertedLength (sourceLength);

    // The head fades in from the audio after the insertion point and the tail out to the audio
    // before it, so each fade is limited by the audio on its own side.
    const int fadeIn = VCrossfadeCurve::getEditCrossfadeLength ((int) (mapLength - start), insertedLength, fileRate);
    const int fadeOut = VCrossfadeCurve::getEditCrossfadeLength ((int) start, insertedLength, fileRate);
    const VCrossfadeCurve curve;

    // Blocks are counted in source frames at the source's rate; the output length of each follows
    // from them, so 48000 frames at 48 kHz are written as 44100 at 44.1 kHz.
    const VActionBlocks layout (sourceLength, getBlockSize (sourceRate));

    if (! openOutputCache (numChannels, (int) fileRate))
    {
        file->setStatus (statusReady);
        return;
    }

    if (! source->openForReading())
    {
        outputCache.close();
        fail (TRANS ("The audio to insert cannot be read. The file is unchanged."));
        file->setStatus (statusReady);
        return;
    }

    juce::AudioBuffer<float> input, output, other;
    juce::MemoryBlock scratch;
    juce::int64 readPosition = 0;

    for (int i = 0; i < layout.numBlocks; ++i)
    {
        const int length = layout.getLength (i);
        const bool converts = sourceRate != fileRate;
        const int outputLength = converts ? convertedLength (length) : length;
        // A converted block reads ahead of its last frame; past the source's end its last frame
        // is held.
        const int wanted = length + (converts ? 2 * VSampleTypeConverter::lookAhead : 0);
        // Frames the source can still deliver, zero once readPosition has passed its end. With
        // 1000 left and 1500 wanted, 1000 are read and frame 999 is repeated 500 times.
        const int inSource = (int) juce::jlimit ((juce::int64) 0, (juce::int64) wanted, sourceLength - readPosition);
        input.setSize (source->getNumChannels(), wanted, false, false, true);
        input.clear();
        output.setSize (numChannels, outputLength, false, false, true);
        output.clear();

        if (inSource > 0 && source->readSamples (input, scratch, readPosition, 0, inSource) < inSource)
        {
            fail (TRANS ("The audio to insert cannot be read. The file is unchanged."));
            break;
        }
        for (int c = 0; c < input.getNumChannels() && inSource > 0; ++c)
            for (int f = inSource; f < wanted; ++f)
                input.setSample (c, f, input.getSample (c, inSource - 1));
        const int unused = converter->process (input, output);

        // Only a block that holds the whole fade is faded; a shorter one is written as it is. An
        // insert of a single block gets both fades.
        if (i == 0 && fadeIn > 0 && outputLength >= fadeIn)
        {
            other.setSize (numChannels, fadeIn, false, false, true);
            other.clear();
            if (! readFromDocument (other, start))
                break;
            curve.applyFade (output, other, fadeIn, true);
        }

        if (i == layout.numBlocks - 1 && fadeOut > 0 && outputLength >= fadeOut)
        {
            other.setSize (numChannels, fadeOut, false, false, true);
            other.clear();
            // Reads the frames that end just before the insertion point: for start 10000 and a
            // fade of 480, frames 9520 to 9999.
            if (start - fadeOut >= 0 && ! readFromDocument (other, start - fadeOut))
                break;
            // A view of the block's last frames, not a copy, so the fade changes output itself.
            juce::AudioBuffer<float> tail (output.getArrayOfWritePointers(), numChannels, outputLength - fadeOut, fadeOut);
            curve.applyFade (tail, other, fadeOut, false);
        }

        if (! writeToOutputCache (output))
            break;
        // Moves on only by the frames the converter used. The look-ahead it left over is read
        // again at the start of the next block; skipping it would drop audio at each block
        // boundary.
        readPosition += input.getNumSamples() - unused;

        const float done = (float) (i + 1) / (float) layout.numBlocks;
        file->setProgress (isGenerated ? 0.5f + done * 0.5f : done);
        if (shouldExit())
            break;
    }

    // Taken from the cache rather than from insertedLength, so an insert that stopped early covers
    // just what was written: 44100 frames at 1000 give [1000, 45100).
    range = { start, start + outputCache.getNumFrames() };
    closeOutputCache();
    converter->reset();
    // After a generated insert, source still points at this cache until run() returns, so nothing
    // below may read it.
    generated.reset();

    if (range.isEmpty() && ! hasFailed())
        fail (TRANS ("There is no audio to insert. The file is unchanged."));

    file->setStatus (statusReady);
}
