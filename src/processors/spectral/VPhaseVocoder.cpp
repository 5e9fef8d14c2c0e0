#include "processors/spectral/VPhaseVocoder.h"

#include "processors/spectral/AnalysisAhead.h"
#include "processors/spectral/ChannelVocoders.h"

#include "document/VAudioFile.h"
#include "document/VPropertyNames.h"
#include "document/engine/VAudioEngine.h"
#include "processors/core/ChannelThreads.h"
#include "processors/core/VProcessorIds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int initialReadFrames = 256;
} // namespace

VPhaseVocoder::VPhaseVocoder()
    : VInternalAudioProcessor ("Time and Pitch", VProcessorIds::phaseVocoder)
{
    {
        const juce::ScopedLock sl (lock);
        currentSampleRate = 44100.0;
        channelCount = 2;
        createVocoders();
    }

    addQMParameter (new QMParameter ("Time_Ratio", 0.1f, 10.0f, 1.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Freq_Ratio", 0.25f, 4.0f, 1.0f, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VPhaseVocoder::~VPhaseVocoder()
{
    setAudioFile (nullptr);
}

void VPhaseVocoder::createVocoders()
{
    vocoders = ChannelVocoders::create (channelCount, hopSize, blockSize, padLength, false);
    nextVocoders = ChannelVocoders::create (channelCount, hopSize, blockSize, padLength, false);
    priming = false;
    fillPositions.assign ((size_t) channelCount, 0);
    readBuffer.setSize (channelCount, initialReadFrames);
    offlinePending.assign ((size_t) channelCount, {});
    offlineStarted = false;
    prefetch.setSource (audioFile, channelCount, readPosition, false);
}

void VPhaseVocoder::numChannelsChanged()
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmax (1, getTotalNumInputChannels());
        createVocoders();
    }
    pushAllParameters();
}

float VPhaseVocoder::getSpeed() const
{
    auto* parameter = getParameterAt (0);
    return parameter != nullptr ? parameter->getPlainValue() : 1.0f;
}

juce::int64 VPhaseVocoder::stretchedLength (juce::int64 frames, QMParameter::Decimal speed)
{
    juce::int64 scale = 1;
    for (int i = 0; i < speed.places; ++i)
        scale *= 10;
    const auto divisor = speed.digits;
    // frames x 10^places / digits in two parts, so nothing overflows: digits and the remainder
    // stay below 10^9 (speed at most 10 with at most 8 places).
    return frames / divisor * scale + (2 * (frames % divisor) * scale + divisor) / (2 * divisor);
}

juce::int64 VPhaseVocoder::getStretchedLength (juce::int64 frames) const
{
    if (auto* parameter = getParameterAt (0))
    {
        const auto speed = parameter->getDecimalValue();
        if (speed.places >= 0 && speed.digits > 0)
            return stretchedLength (frames, speed);
    }
    return (juce::int64) std::llround ((double) frames / (double) getSpeed());
}

void VPhaseVocoder::parameterChanged (int index, double plainValue)
{
    if (index > 1)
        return;

    const auto v = (float) plainValue;
    for (auto* set : { &vocoders, &nextVocoders })
        for (auto& vocoder : *set)
        {
            if (index == 0)
                vocoder->setTimeAndPitchRatio ((float) (1.0 / (double) v), vocoder->getPitchRatio());
            else
                vocoder->setTimeAndPitchRatio (vocoder->getTimeRatio(), v);
        }
}

void VPhaseVocoder::setAudioFile (VAudioFile* file)
{
    VInternalAudioProcessor::setAudioFile (file);
    if (! ChannelVocoders::follow (listenedFile, file, *this))
        return;
    if (file != nullptr)
        followEditRange (*file);
    const juce::ScopedLock sl (lock);
    prefetch.setSource (file, channelCount, readPosition, false);
}

void VPhaseVocoder::audioFileClosed()
{
    ChannelVocoders::follow (listenedFile, nullptr, *this);
    prefetch.setSource (nullptr, channelCount, 0, false);
}

void VPhaseVocoder::followEditRange (VAudioFile& file)
{
    const auto selection = file.getSelection();
    documentLength = file.getLength();
    loopStart = selection.isEmpty() ? 0 : selection.getStart();
    loopEnd = selection.isEmpty() ? documentLength.load() : selection.getEnd();
}

void VPhaseVocoder::changeMessageCallback (VChangeBroadcaster* source, const juce::String& property)
{
    if (source != listenedFile || audioFile == nullptr)
        return;
    if (property == VPropertyNames::selection || property == VPropertyNames::data)
        followEditRange (*audioFile);
    if ((property == VPropertyNames::selection || property == VPropertyNames::selectionUpdate || property == VPropertyNames::data)
        && onInputChanged != nullptr)
        onInputChanged();
}

void VPhaseVocoder::setSuspended (bool shouldBeSuspended)
{
    const juce::ScopedLock sl (lock);
    if (suspended && ! shouldBeSuspended)
    {
        startPass (audioFile != nullptr ? audioFile->getPlayHead() : 0);
        recentlyHeard.fill ({});
    }
    suspended = shouldBeSuspended;
}

float VPhaseVocoder::getInputDurationSeconds() const
{
    if (audioFile == nullptr || audioFile->getSampleRate() <= 0)
        return 0.0f;
    return (float) audioFile->getEditRange().getLength() / (float) audioFile->getSampleRate();
}

void VPhaseVocoder::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentSampleRate = sampleRate;
    for (auto& vocoder : vocoders)
        vocoder->reset();
    if (readBuffer.getNumSamples() < maximumExpectedSamplesPerBlock)
        readBuffer.setSize (channelCount, maximumExpectedSamplesPerBlock, false, false, true);

    if ((int) heardPositions.size() < maximumExpectedSamplesPerBlock + 1)
        heardPositions.resize ((size_t) maximumExpectedSamplesPerBlock + 1);
    heardFrames = -1;
    recentlyHeard.fill ({});
    if (audioFile != nullptr)
        followEditRange (*audioFile);

    juce::int64 start = 0;
    bool looping = false;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
        {
            start = position->getTimeInSamples().orFallback (0);
            looping = position->getIsLooping();
        }
    startPass (start);
    lastPlayPosition = playPositionBound = readPosition;
    offlineStarted = false;
    // The first part is read here, so the preview starts without a gap; applying reads nothing
    // ahead (the range comes in the blocks). A loop's start is read on after its end (the whole
    // document's, should a loop without a selection be switched on while playing).
    const auto loop = looping ? juce::Range<juce::int64> (loopStart.load(), loopEnd.load())
                              : juce::Range<juce::int64> (0, documentLength.load());
    prefetch.setSource (isNonRealtime() ? nullptr : audioFile, channelCount, readPosition, true, loop);
}

void VPhaseVocoder::startPass (juce::int64 position)
{
    for (auto& vocoder : vocoders)
        vocoder->reset();
    readPosition = position;
    passStart = position;
    passEmitted = 0;
    priming = false;
    passTimeRatio = vocoders.empty() ? 1.0f : vocoders.front()->getTimeRatio();
    passPitchRatio = vocoders.empty() ? 1.0f : vocoders.front()->getPitchRatio();
    // As Apply drops it: half a block less a hop, stretched, and half a block, resampled.
    passHead = (juce::int64) std::llround ((blockSize / 2 - hopSize) * (double) passTimeRatio
                                           + (blockSize / 2) / (double) passPitchRatio);
}

void VPhaseVocoder::beginNextPass()
{
    for (auto& vocoder : nextVocoders)
        vocoder->reset();
    primeRead = 0;
    primeDropped = 0;
    priming = true;
}

bool VPhaseVocoder::primeNextPass (juce::int64 start, juce::int64 end, int numChannels, juce::int64 budget)
{
    if (! priming)
        beginNextPass();
    auto& first = *nextVocoders.front();
    const int numVocoders = juce::jmin (numChannels, (int) nextVocoders.size());
    for (;;)
    {
        const auto drop = juce::jmin ((juce::int64) first.getNumOutputSamples(), passHead - primeDropped);
        for (int c = 0; c < numVocoders; ++c)
            for (juce::int64 i = 0; i < drop; ++i)
                nextVocoders[(size_t) c]->popOutput();
        primeDropped += drop;
        if (primeDropped >= passHead && first.getNumOutputSamples() > 0)
            return true;
        if (budget <= 0)
            return false;

        int r = readBuffer.getNumSamples();
        const auto position = start + primeRead;
        if (position >= end)
        {
            readBuffer.clear();
        }
        else
        {
            if (prefetch.getPosition() != position)
                prefetch.seek (position);
            r = prefetch.read (readBuffer.getArrayOfWritePointers(), numChannels,
                               (int) juce::jmin ((juce::int64) r, end - position));
            if (r == 0)
                return false;
            primeRead += r;
        }
        for (int c = 0; c < numVocoders; ++c)
        {
            auto& vocoder = *nextVocoders[(size_t) c];
            const auto* in = readBuffer.getReadPointer (c);
            for (int i = 0; i < r; ++i)
            {
                vocoder.writeInput (0, in[i]);
                vocoder.processSample();
            }
        }
        budget -= r;
    }
}

juce::int64 VPhaseVocoder::heardAt (juce::int64 emitted, juce::int64 passEnd, juce::int64 passLength) const
{
    const auto span = juce::jmax ((juce::int64) 0, passEnd - passStart);
    if (emitted >= passHead + passLength)
        return passStart + span;
    const auto read = (juce::int64) std::floor ((double) (emitted - passHead) * (double) getSpeed());
    return passStart + juce::jlimit ((juce::int64) 0, span, read);
}

bool VPhaseVocoder::wasHeardRecently (juce::int64 position) const
{
    for (const auto& range : recentlyHeard)
        if (range.contains (position))
            return true;
    return false;
}

void VPhaseVocoder::rememberHeard (juce::int64 first, juce::int64 last)
{
    recentlyHeard[nextRecentlyHeard] = { first, last + 1 };
    nextRecentlyHeard = (nextRecentlyHeard + 1) % recentlyHeard.size();
}

juce::int64 VPhaseVocoder::getPreviewSourcePosition (int frame) const
{
    if (heardFrames < 0)
        return -1;
    return heardPositions[(size_t) juce::jlimit (0, heardFrames, frame)];
}

bool VPhaseVocoder::isReadAheadShort (int frames) const
{
    return prefetch.isShortOf (frames);
}

void VPhaseVocoder::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    heardFrames = -1;

    juce::int64 playPosition = 0;
    bool looping = false;
    if (auto* head = getPlayHead())
    {
        if (auto position = head->getPosition())
        {
            playPosition = position->getTimeInSamples().orFallback (0);
            looping = position->getIsLooping();
        }
    }

    if (vocoders.empty())
        return;
    const int n = buffer.getNumSamples();

    // The read position runs on by what it reads, ahead of the play head by what the vocoders
    // hold, at any ratio. Playback moves the play head forward by at most the frames processed
    // since (less while a rate converter gathers a block, not at all between two blocks of one
    // device callback), or reports the frames this preview said it played; a move back, or
    // forward past both, is a jump (a seek) and a new pass starts at the play head. At unchanged
    // speed reading keeps up with a play head that moves on by itself (one that does not follow
    // what this preview reports): blocks that found nothing to read do not leave it behind.
    const bool reportedHere = wasHeardRecently (playPosition);
    if (! reportedHere && (playPosition < lastPlayPosition || playPosition > playPositionBound))
    {
        startPass (playPosition);
        recentlyHeard.fill ({});
        playPositionBound = playPosition;
    }
    else if (! reportedHere && vocoders.front()->getTimeRatio() == 1.0f && readPosition < playPosition)
    {
        passStart += playPosition - readPosition;
        readPosition = playPosition;
        priming = false;
    }
    lastPlayPosition = playPosition;
    playPositionBound = juce::jmax (playPositionBound, playPosition) + n;

    // Off, or nothing to read: the block passes as it is.
    if (suspended || audioFile == nullptr)
        return;

    // New ratios during a pass: the pass goes on from the frame being heard.
    const auto timeRatio = vocoders.front()->getTimeRatio(), pitchRatio = vocoders.front()->getPitchRatio();
    const auto sourceEnd = looping ? loopEnd.load() : documentLength.load();
    if (timeRatio != passTimeRatio || pitchRatio != passPitchRatio)
    {
        const auto heard = heardAt (passEmitted, sourceEnd, getStretchedLength (juce::jmax ((juce::int64) 0, sourceEnd - passStart)));
        passTimeRatio = timeRatio;
        passPitchRatio = pitchRatio;
        passHead = (juce::int64) std::llround ((blockSize / 2 - hopSize) * (double) timeRatio + (blockSize / 2) / (double) pitchRatio);
        passStart = heard;
        passEmitted = passHead;
        priming = false;
    }

    const int numChannels = buffer.getNumChannels();
    if (readBuffer.getNumSamples() != n || readBuffer.getNumChannels() != numChannels)
        readBuffer.setSize (numChannels, n, false, false, true);
    const bool recordsHeard = (int) heardPositions.size() > n;

    // The document comes only through the prefetch ring: where it has nothing (after a seek) the
    // rest of the block is silent, and the next block tries again. The document (or the loop) is
    // read up to its end only; silence then brings out what the vocoders hold, as at the end of
    // Apply, until the pass has put out all of Apply's result. Meanwhile the loop's next pass is
    // primed from its start (the ring goes on there), and it follows at once; otherwise the
    // preview has ended.
    const auto start = loopStart.load();
    const bool loopPlayable = looping && start < sourceEnd;
    auto passLength = getStretchedLength (juce::jmax ((juce::int64) 0, sourceEnd - passStart));
    const int numVocoders = juce::jmin (numChannels, (int) vocoders.size());
    auto pieceStart = heardAt (passEmitted, sourceEnd, passLength);
    if (recordsHeard)
        heardPositions[0] = pieceStart;
    int fill = 0;
    bool silentToTheEnd = false;
    while (fill < n && ! silentToTheEnd)
    {
        const auto remaining = passHead + passLength - passEmitted;
        if (remaining <= 0)
        {
            // What priming has not done yet is done now; silence while the ring has nothing.
            if (! loopPlayable || ! primeNextPass (start, sourceEnd, numChannels, std::numeric_limits<juce::int64>::max()))
            {
                silentToTheEnd = true;
                break;
            }
            rememberHeard (pieceStart, heardAt (passEmitted, sourceEnd, passLength));
            std::swap (vocoders, nextVocoders);
            priming = false;
            passStart = start;
            passEmitted = primeDropped;
            readPosition = start + primeRead;
            passLength = getStretchedLength (sourceEnd - start);
            pieceStart = start;
            if (recordsHeard)
                heardPositions[(size_t) fill] = start;
            continue;
        }

        if (const int ready = (int) vocoders.front()->getNumOutputSamples(); ready > 0)
        {
            const int k = (int) juce::jmin ((juce::int64) ready, (juce::int64) (n - fill), remaining);
            for (int c = 0; c < numVocoders; ++c)
            {
                auto& vocoder = *vocoders[(size_t) c];
                auto* samples = buffer.getWritePointer (c, fill);
                for (int i = 0; i < k; ++i)
                    samples[i] = vocoder.popOutput();
            }
            if (recordsHeard)
                for (int i = 1; i <= k; ++i)
                    heardPositions[(size_t) (fill + i)] = heardAt (passEmitted + i, sourceEnd, passLength);
            passEmitted += k;
            fill += k;
            continue;
        }

        int r = n;
        if (readPosition >= sourceEnd)
        {
            readBuffer.clear();
        }
        else
        {
            if (readPosition != prefetch.getPosition())
                prefetch.seek (readPosition);
            const auto wanted = (int) juce::jmin ((juce::int64) n, sourceEnd - readPosition);
            r = prefetch.read (readBuffer.getArrayOfWritePointers(), numChannels, wanted);
            readPosition += r;
            silentToTheEnd = r == 0;
        }
        for (int c = 0; c < numVocoders; ++c)
        {
            auto& vocoder = *vocoders[(size_t) c];
            const auto* in = readBuffer.getReadPointer (c);
            for (int i = 0; i < r; ++i)
            {
                vocoder.writeInput (0, in[i]);
                vocoder.processSample();
            }
        }
    }

    // Once this pass has read all it plays, its tail comes out while the next one is primed, a
    // few blocks' reading at a time: enough to be ready when the tail ends.
    if (loopPlayable && readPosition >= sourceEnd)
        primeNextPass (start, sourceEnd, numChannels, 4 * (juce::int64) std::ceil (n / (double) passTimeRatio) + n);

    // Nothing more this block: silence, heard at the frame where it stopped.
    if (fill < n)
    {
        for (int c = 0; c < numVocoders; ++c)
            buffer.clear (c, fill, n - fill);
        if (recordsHeard)
            std::fill (heardPositions.begin() + fill + 1, heardPositions.begin() + n + 1, heardPositions[(size_t) fill]);
    }
    if (recordsHeard)
    {
        rememberHeard (pieceStart, heardPositions[(size_t) n]);
        heardFrames = n;
    }
}

void VPhaseVocoder::startOfflineStream()
{
    for (auto& vocoder : vocoders)
        vocoder->reset();
    for (auto& pending : offlinePending)
        pending.clear();
    offlineFramesIn = 0;
    offlineFramesOut = 0;

    // A frame's centre leaves the vocoder (half a block - one hop) T after its input, plus half
    // a block rate-changed by P: that head is dropped so the output lines up with the input.
    const double t = vocoders.empty() ? 1.0 : (double) vocoders.front()->getTimeRatio();
    const double p = vocoders.empty() ? 1.0 : (double) vocoders.front()->getPitchRatio();
    offlineHeadToDrop = (juce::int64) std::llround ((blockSize / 2 - hopSize) * t + (blockSize / 2) / p);
    offlineStarted = true;
}

void VPhaseVocoder::collectOffline()
{
    for (size_t c = 0; c < vocoders.size(); ++c)
    {
        auto& vocoder = *vocoders[c];
        auto& pending = offlinePending[c];
        while (vocoder.getNumOutputSamples() > 0)
            pending.push_back (vocoder.popOutput());
    }
}

void VPhaseVocoder::emitOffline (juce::AudioBuffer<float>& output, juce::int64 maxFrames)
{
    if (vocoders.empty())
    {
        output.setSize (output.getNumChannels(), 0);
        return;
    }

    auto available = (juce::int64) offlinePending.front().size();
    const auto drop = juce::jmin (offlineHeadToDrop, available);
    offlineHeadToDrop -= drop;
    available -= drop;
    const auto n = (int) juce::jlimit ((juce::int64) 0, available, maxFrames);

    output.setSize (juce::jmax (output.getNumChannels(), (int) vocoders.size()), n, false, false, true);
    output.clear();
    for (size_t c = 0; c < vocoders.size(); ++c)
    {
        auto& pending = offlinePending[c];
        if (n > 0)
            output.copyFrom ((int) c, 0, pending.data() + drop, n);
        pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) (drop + n));
    }
    offlineFramesOut += n;
}

void VPhaseVocoder::processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    const juce::ScopedLock sl (lock);
    if (! offlineStarted)
        startOfflineStream();

    const int numChannels = input.getNumChannels();
    const int numVocoders = juce::jmin (numChannels, (int) vocoders.size());
    if (analysisAhead.size() != (size_t) numVocoders)
    {
        analysisAhead.clear();
        for (int c = 0; c < numVocoders; ++c)
            analysisAhead.push_back (std::make_unique<AnalysisAhead> (AnalysisAhead::workersPerChannel (numVocoders)));
    }
    const auto feed = [this, &input] (int c)
    {
        auto& vocoder = *vocoders[(size_t) c];
        auto& pending = offlinePending[(size_t) c];
        const auto* in = input.getReadPointer (c);
        auto& ahead = *analysisAhead[(size_t) c];
        ahead.begin (vocoder, in, input.getNumSamples());
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            vocoder.writeInput (0, in[i]);
            vocoder.processSample();
            // Keep the queue short: a long block at a large stretch would grow it far.
            if ((i & 4095) == 4095)
                while (vocoder.getNumOutputSamples() > 0)
                    pending.push_back (vocoder.popOutput());
        }
        ahead.end();
    };
    // The channels' vocoders share nothing, so the result is the same as one after the other;
    // each channel's analyses run ahead on helper threads of its own.
    runChannelsInParallel (numVocoders, feed);
    collectOffline();
    offlineFramesIn += input.getNumSamples();

    const auto target = getStretchedLength (offlineFramesIn);
    emitOffline (output, target - offlineFramesOut);
    output.setSize (numChannels, output.getNumSamples(), true, true, true);
}

void VPhaseVocoder::finishOffline (juce::AudioBuffer<float>& output)
{
    const juce::ScopedLock sl (lock);
    if (! offlineStarted || vocoders.empty())
    {
        output.setSize (output.getNumChannels(), 0);
        return;
    }

    // Flush with silence until the stream holds exactly round (N / speed) frames after its head.
    const auto target = getStretchedLength (offlineFramesIn);
    const auto wanted = target - offlineFramesOut;
    while ((juce::int64) offlinePending.front().size() < wanted + offlineHeadToDrop)
    {
        for (auto& vocoder : vocoders)
        {
            for (int i = 0; i < hopSize; ++i)
            {
                vocoder->writeInput (0, 0.0f);
                vocoder->processSample();
            }
        }
        collectOffline();
    }

    const int numChannels = output.getNumChannels() > 0 ? output.getNumChannels() : (int) vocoders.size();
    emitOffline (output, wanted);
    output.setSize (numChannels, output.getNumSamples(), true, true, true);
    offlineStarted = false;
}
