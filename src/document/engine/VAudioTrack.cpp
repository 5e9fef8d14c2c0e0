#include "document/engine/VAudioTrack.h"

#include "document/VAudioFile.h"
#include "document/settings/VLogger.h"
#include "document/actions/VRecordAction.h"
#include "document/conversion/VSampleTypeConverter.h"

#include <cmath>
#include <thread>
#include <utility>

namespace
{
constexpr double rateTolerance = 1e-4;

/** The first numFrames frames of a buffer, without copying. */
juce::AudioBuffer<float> firstFrames (juce::AudioBuffer<float>& buffer, int numFrames)
{
    return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, numFrames);
}

/** Staging of a converting track: room for the source frames of one block and the converter's
    look-ahead. */
int getConvertingStagingLength (double sourceFramesPerBlock)
{
    return (int) std::ceil (sourceFramesPerBlock) + VSampleTypeConverter::lookAhead;
}

/** Moves the last count frames of a buffer to its start. */
void moveTailToStart (juce::AudioBuffer<float>& buffer, int count)
{
    const int length = buffer.getNumSamples();
    if (count <= 0 || count >= length)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        std::memmove (data, data + (length - count), sizeof (float) * (size_t) count);
    }
}
} // namespace

VAudioTrack::VAudioTrack()
    : published (std::make_unique<Chain>())
{
    audioChain = published.get();
}

VAudioTrack::~VAudioTrack()
{
    const juce::ScopedLock fl (fillLock);
    const juce::ScopedLock sl (trackLock);
    playConverter.reset();
    recordConverter.reset();
    const juce::ScopedLock cl (chainLock);
    audioChain = nullptr;
    published.reset();
    chain.clear();
}

void VAudioTrack::setFile (VAudioFile* newFile)
{
    const juce::ScopedLock fl (fillLock);
    const juce::ScopedLock sl (trackLock);
    if (file.load() != newFile)
    {
        file = newFile;
        preparedLength = newFile != nullptr ? newFile->getLength() : 0;
        preparedSampleRate = newFile != nullptr ? newFile->getSampleRate() : 0;
    }
}

//==============================================================================
void VAudioTrack::prepare (double newDeviceRate, int newBlockSize, int numChannels)
{
    const juce::ScopedLock pl (prepareLock);
    const juce::ScopedLock sl (trackLock);
    deviceSampleRate = newDeviceRate;
    previewPosition = -1;
    previewedTo = -1;
    readIndex = 0;
    fillIndex = 0;
    diskPosition = 0;
    held = 0;
    blockSize = juce::jmax (1, newBlockSize);
    switchesToLog = 0;

    staging.clear();
    block.clear();
    playConverter.reset();
    recordConverter.reset();

    auto* document = file.load();
    if (document == nullptr)
        return;

    const double fileRate = document->getSampleRate();
    preparedSampleRate = document->getSampleRate();
    const int fileChannels = juce::jmax (1, document->getNumChannels());
    const bool convert = std::abs (fileRate - newDeviceRate) > rateTolerance;
    // Rates this close are taken as one: the converters then only map channels.
    const double sourceRate = convert ? newDeviceRate : fileRate;
    // A take writes a block whenever one of these buffers is full.
    const int diskLength = VAction::getBlockSize (fileRate, VRecordAction::getBlockSeconds());
    for (auto& buffer : diskBuffers)
        if (buffer.getNumChannels() != fileChannels || buffer.getNumSamples() != diskLength)
            buffer.setSize (fileChannels, diskLength);
    for (auto& buffer : diskBuffers)
        buffer.clear();
    preparedLength = document->getLength();

    const auto chainNow = getChainCopy();
    // The chain always runs on blocks at the document's rate, recording or not.
    for (auto* processor : chainNow)
        processor->prepare (fileRate, blockSize, document, playHead);

    block.setSize (fileChannels, blockSize);
    block.clear();

    if (recording.load())
    {
        const double ratio = newDeviceRate / fileRate;
        const int inputChannels = juce::jmax (1, numChannels);
        recordStart = juce::jlimit ((juce::int64) 0, document->getLength(), recordStart.load());
        recordedFrames = 0;
        document->startRecording (recordStart);
        blockPosition = 0;

        staging.setSize (inputChannels, convert ? getConvertingStagingLength (blockSize * ratio) : blockSize);
        playConverter = std::make_unique<VSampleTypeConverter> (sourceRate, fileRate, inputChannels);
        // The live peaks convert each callback's input alone, short of the converter's look-ahead.
        recordStaging.setSize (fileChannels, convert ? juce::jmax (1, (int) std::ceil ((blockSize - VSampleTypeConverter::lookAhead) / ratio))
                                                     : blockSize);
        recordConverter = std::make_unique<VSampleTypeConverter> (sourceRate, fileRate, inputChannels);
    }
    else
    {
        staging.setSize (fileChannels, convert ? getConvertingStagingLength (blockSize * fileRate / newDeviceRate) : blockSize);
        blockPosition = -1;
        playConverter = std::make_unique<VSampleTypeConverter> (fileRate, convert ? newDeviceRate : fileRate, fileChannels);
    }
    staging.clear();
    recordStaging.clear();

    // The converters size their work space at the first call; make that call here, not on the
    // audio thread, then forget what it left behind.
    juce::AudioBuffer<float> scratch (juce::jmax (1, numChannels), blockSize);
    if (recording.load())
    {
        juce::AudioBuffer<float> blockScratch (fileChannels, blockSize);
        playConverter->process (staging, blockScratch);
        recordConverter->process (firstFrames (scratch, blockSize), recordStaging);
        recordStaging.clear();
        recordConverter->reset();
    }
    else
    {
        playConverter->process (staging, scratch);
    }
    playConverter->reset();
}

//==============================================================================
void VAudioTrack::switchReadBuffer()
{
    readIndex = 1 - readIndex.load();
    diskPosition = 0;
    ++switchesToLog;
}

bool VAudioTrack::pullBlock()
{
    bool switched = false;
    if (previewedTo >= 0)
        switched = moveReadPointTo (std::exchange (previewedTo, (juce::int64) -1));
    block.clear();
    const int channels = block.getNumChannels();

    for (int frame = 0; frame < block.getNumSamples();)
    {
        auto* source = &diskBuffers[readIndex.load()];
        if (diskPosition >= source->getNumSamples())
        {
            switchReadBuffer();
            switched = true;
            source = &diskBuffers[readIndex.load()];
            if (source->getNumSamples() == 0)
                break;
        }
        const int n = juce::jmin (block.getNumSamples() - frame, source->getNumSamples() - diskPosition);
        for (int c = 0; c < juce::jmin (channels, source->getNumChannels()); ++c)
            block.copyFrom (c, frame, *source, c, diskPosition, n);
        diskPosition += n;
        frame += n;
    }

    processChain (block);
    previewedTo = findPreviewPosition (block.getNumSamples());
    blockPosition = 0;
    return switched;
}

bool VAudioTrack::moveReadPointTo (juce::int64 frame)
{
    const auto& span = diskSpans[readIndex.load()];
    const auto start = span.start.load(), loopStart = span.loopStart.load(), loopEnd = span.loopEnd.load();
    const auto loopLength = loopEnd - loopStart;
    const int length = diskBuffers[readIndex.load()].getNumSamples();
    if (loopLength > 0 && frame == loopEnd)
        frame = loopStart;

    // Offsets from the buffer's start: the frame where it is read before the loop's end, and
    // where it is read again after each wrap.
    juce::int64 ahead = -1, behind = -1;
    const auto consider = [&] (juce::int64 offset)
    {
        if (offset >= diskPosition && (ahead < 0 || offset < ahead))
            ahead = offset;
        if (offset < diskPosition && offset > behind)
            behind = offset;
    };
    if (frame >= start && (loopLength <= 0 || frame < loopEnd))
        consider (frame - start);
    if (loopLength > 0 && frame >= loopStart && frame < loopEnd)
    {
        const auto firstWrap = loopEnd - start + frame - loopStart;
        if (firstWrap < diskPosition)
            consider (firstWrap + (diskPosition - 1 - firstWrap) / loopLength * loopLength);
        consider (firstWrap + juce::jmax ((juce::int64) 0, (diskPosition - firstWrap + loopLength - 1) / loopLength) * loopLength);
    }

    if (behind >= 0 && (ahead < 0 || diskPosition - behind < ahead - diskPosition))
    {
        diskPosition = (int) behind;
        return false;
    }
    // More than a buffer ahead is no frame a preview came to from here.
    if (ahead < 0 || ahead - diskPosition > length)
        return false;

    bool switched = false;
    auto skip = ahead - diskPosition;
    while (skip > 0)
    {
        const auto available = (juce::int64) diskBuffers[readIndex.load()].getNumSamples() - diskPosition;
        if (skip < available)
        {
            diskPosition += (int) skip;
            break;
        }
        skip -= available;
        switchReadBuffer();
        switched = true;
        if (diskBuffers[readIndex.load()].getNumSamples() == 0)
            break;
    }
    return switched;
}

bool VAudioTrack::renderPlayback (juce::AudioBuffer<float>& output)
{
    // Audio thread: never wait for the message or disk thread; a busy track is silent for a block.
    const juce::ScopedTryLock sl (trackLock);
    if (! sl.isLocked() || playConverter == nullptr || file.load() == nullptr)
        return false;

    const int length = staging.getNumSamples();
    if (held < length)
        for (int c = 0; c < staging.getNumChannels(); ++c)
            staging.clear (c, held, length - held);

    bool switched = false;
    if (blockPosition < 0)
        switched = pullBlock() || switched;

    for (int frame = held; frame < length;)
    {
        if (blockPosition >= block.getNumSamples())
            switched = pullBlock() || switched;
        const int n = juce::jmin (length - frame, block.getNumSamples() - blockPosition);
        for (int c = 0; c < staging.getNumChannels(); ++c)
            staging.copyFrom (c, frame, block, c, blockPosition, n);
        blockPosition += n;
        frame += n;
    }

    previewPosition = findPreviewPosition (blockPosition);
    held = juce::jlimit (0, length, playConverter->process (staging, output));
    moveTailToStart (staging, held);
    return switched;
}

bool VAudioTrack::renderRecord (const juce::AudioBuffer<float>& input, bool playing)
{
    const juce::ScopedTryLock sl (trackLock);
    auto* document = file.load();
    if (! sl.isLocked() || playConverter == nullptr || document == nullptr)
        return false;

    if (playing)
        if (auto* action = document->getRecording())
        {
            recordStaging.clear();
            recordConverter->process (input, recordStaging);
            action->getLivePeaks().addSamples (recordStaging);
        }

    if (! playing)
        return false;

    bool switched = false;
    const int length = staging.getNumSamples();
    const int inputChannels = juce::jmin (input.getNumChannels(), staging.getNumChannels());

    for (int frame = 0; frame < input.getNumSamples();)
    {
        const int n = juce::jmin (input.getNumSamples() - frame, length - held - blockPosition);
        for (int c = 0; c < inputChannels; ++c)
            staging.copyFrom (c, held + blockPosition, input, c, frame, n);
        blockPosition += n;
        frame += n;

        // A full staging is converted at once, not at the next callback: what the device has
        // delivered is in the record buffer before a stop can come.
        if (held + blockPosition >= length)
        {
            block.clear();
            held = juce::jlimit (0, length, playConverter->process (staging, block));
            moveTailToStart (staging, held);
            blockPosition = 0;
            processChain (block);
            switched = appendRecordedFrames (block, block.getNumSamples()) || switched;
        }
    }
    return switched;
}

bool VAudioTrack::appendRecordedFrames (const juce::AudioBuffer<float>& frames, int numFrames, bool writeWhenFull)
{
    bool switched = false;
    for (int done = 0; done < numFrames;)
    {
        auto& target = diskBuffers[readIndex.load()];
        const int n = juce::jmin (numFrames - done, target.getNumSamples() - diskPosition);
        for (int c = 0; c < juce::jmin (frames.getNumChannels(), target.getNumChannels()); ++c)
            target.copyFrom (c, diskPosition, frames, c, done, n);
        diskPosition += n;
        done += n;
        if (diskPosition >= target.getNumSamples())
        {
            if (writeWhenFull)
            {
                writeRecordedFrames (target, diskPosition);
                diskPosition = 0;
            }
            else
            {
                switchReadBuffer();
                switched = true;
            }
        }
    }
    return switched;
}

//==============================================================================
void VAudioTrack::fillBuffer (juce::int64& readPosition)
{
    const juce::ScopedLock fl (fillLock);
    const int index = fillIndex.load();
    auto& buffer = diskBuffers[index];
    auto* document = file.load();

    if (recording.load())
    {
        // Only a buffer the audio thread has left is full; the switch-off may have written it.
        if (index == readIndex.load())
            return;
        if (document != nullptr && document->getRecording() != nullptr)
        {
            writeRecordedFrames (buffer, buffer.getNumSamples());
            document->updateFromHistory();
        }
        buffer.clear();
    }
    else
    {
        VLogger::writeToLog ("Fill Buffer #" + juce::String (index));
        buffer.clear();
        // The audio thread reads only the other buffer, so the read runs without the track's lock;
        // the document cannot change meanwhile because setFile waits for this fill.
        if (document != nullptr)
        {
            juce::int64 next = readPosition;
            juce::Range<juce::int64> loop;
            auto& span = diskSpans[index];
            span.start = readPosition;
            document->getSamples (buffer, readPosition, &next, true, &loop);
            span.loopStart = loop.getStart();
            span.loopEnd = loop.getEnd();
            readPosition = next;
            preparedLength = document->getLength();
        }
    }
    fillIndex = 1 - index;
}

void VAudioTrack::writeRecordedFrames (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    auto* document = file.load();
    auto* action = document != nullptr ? document->getRecording() : nullptr;
    if (action == nullptr || numFrames <= 0)
        return;
    auto frames = firstFrames (const_cast<juce::AudioBuffer<float>&> (buffer), numFrames);
    if (action->writeBlock (frames))
        recordedFrames += numFrames;
}

void VAudioTrack::writeStagedFrames()
{
    // The frames in staging end the stream: the take ends on the last frame the converter makes
    // from them alone, not on one that would need input from after the stop.
    const int available = held + juce::jmax (0, blockPosition);
    if (playConverter == nullptr)
        return;
    const int numFrames = playConverter->getNumDestinationSamplesFor (available);
    if (numFrames <= 0)
        return;

    juce::AudioBuffer<float> tail (block.getNumChannels(), numFrames);
    tail.clear();
    playConverter->processFinal (firstFrames (staging, available), tail);
    held = 0;
    blockPosition = 0;

    // The chain takes at most one block at a time.
    for (int start = 0; start < numFrames; start += blockSize)
    {
        juce::AudioBuffer<float> part (tail.getArrayOfWritePointers(), tail.getNumChannels(), start,
                                       juce::jmin (blockSize, numFrames - start));
        processChain (part);
    }

    // The record buffer may fill up on the way: it is written as a whole block, and the rest
    // starts it again.
    appendRecordedFrames (tail, numFrames, true);
}

void VAudioTrack::setRecording (bool shouldRecord, juce::int64 position)
{
    if (shouldRecord && ! recording.load())
    {
        recordStart = position;
        recordedFrames = 0;
    }

    if (! shouldRecord && recording.load())
    {
        // Join a running disk write, and make a write the disk thread has not begun yet, so the
        // full buffer reaches the cache before the frames recorded since.
        const juce::ScopedLock fl (fillLock);
        const juce::ScopedLock sl (trackLock);
        if (auto* document = file.load())
        {
            juce::int64 unused = 0;
            if (fillIndex.load() != readIndex.load())
                fillBuffer (unused);
            if (document->getRecording() != nullptr)
                writeStagedFrames();
            if (document->getRecording() != nullptr && diskPosition > 0)
                writeRecordedFrames (diskBuffers[readIndex.load()], diskPosition);
            diskPosition = 0;
            recording = false;
            document->stopRecording();
        }
    }
    recording = shouldRecord;
}

bool VAudioTrack::hasRecordingFailed() const
{
    auto* document = file.load();
    auto* action = document != nullptr ? document->getRecording() : nullptr;
    return action != nullptr && action->hasFailed();
}

//==============================================================================
void VAudioTrack::processChain (juce::AudioBuffer<float>& buffer)
{
    passes.fetch_add (1);
    if (auto* current = audioChain.load())
        for (auto* processor : *current)
            processor->process (buffer);
    passes.fetch_add (1);
}

juce::int64 VAudioTrack::findPreviewPosition (int frame)
{
    juce::int64 heard = -1;
    passes.fetch_add (1);
    if (auto* current = audioChain.load())
        for (auto* processor : *current)
            if (const auto position = processor->getPreviewSourcePosition (frame); position >= 0)
                heard = position;
    passes.fetch_add (1);
    return heard;
}

void VAudioTrack::publishChain (Chain newChain)
{
    auto next = std::make_unique<Chain> (std::move (newChain));
    audioChain = next.get();
    // A pass that began before the switch may still run the old list: wait for its end (one
    // block's processing at most), not for the next pass.
    const auto during = passes.load();
    if ((during & 1u) != 0)
        while (passes.load() == during)
            std::this_thread::yield();
    published = std::move (next);
}

VAudioTrack::Chain VAudioTrack::getChainCopy() const
{
    const juce::ScopedLock cl (chainLock);
    return chain;
}

void VAudioTrack::addProcessor (VActionProcessor::Ptr processor, Placement placement)
{
    if (processor == nullptr)
        return;
    {
        const juce::ScopedLock cl (chainLock);
        if (chain.contains (processor.get()))
            return;
    }

    // Not the track's lock: the audio thread goes on with the chain it has while this prepares.
    const juce::ScopedLock pl (prepareLock);
    // Blocks run at the document's rate, so that is the rate the processor is prepared for.
    if (auto* document = file.load())
        processor->prepare (document->getSampleRate(), blockSize, document, playHead);
    {
        const juce::ScopedLock cl (chainLock);
        if (placement == Placement::meter)
        {
            chain.add (processor);
            ++numMeters;
        }
        else
        {
            chain.insert (chain.size() - numMeters, processor);
        }
        publishChain (chain);
    }
    VLogger::writeToLog ("AudioProcessor " + processor->getName() + " added");
}

void VAudioTrack::removeProcessor (VActionProcessor* processor)
{
    VLogger::writeToLog ("About to remove AudioProcessor " + (processor != nullptr ? processor->getName() : juce::String()));
    VActionProcessor::Ptr keep (processor);   // released outside the chain lock
    bool removed = false;
    {
        const juce::ScopedLock cl (chainLock);
        const int index = chain.indexOf (processor);
        removed = index >= 0;
        if (removed)
        {
            if (index >= chain.size() - numMeters)
                --numMeters;
            chain.remove (index);
            publishChain (chain);
        }
    }
    if (removed)
        VLogger::writeToLog ("1 AudioProcessor removed");
}

void VAudioTrack::applyProcessor (VActionProcessor::Ptr processor)
{
    // Message thread, like setFile: the document stays while this starts its edit.
    auto* document = file.load();
    if (document == nullptr || processor == nullptr)
        return;
    const auto selection = document->getSelection();
    const bool generates = processor->getGeneratedLength() != 0;
    if (generates && selection.isEmpty())
        document->applyProcessor (processor.get(), {}, document->getPlayHead());
    else
        document->process (processor.get(), selection.isEmpty() ? juce::Range<juce::int64>() : selection);
}

int VAudioTrack::getNumProcessors() const
{
    const juce::ScopedLock cl (chainLock);
    return chain.size();
}

VActionProcessor::Ptr VAudioTrack::getProcessor (int index) const
{
    const juce::ScopedLock cl (chainLock);
    return chain[index];
}

void VAudioTrack::logBufferSwitches()
{
    const int count = switchesToLog.exchange (0);
    const int current = readIndex.load();
    for (int i = count - 1; i >= 0; --i)
        VLogger::writeToLog ("Switched to buffer #" + juce::String ((current + i) % 2));
}
