#include "processors/spectral/VPhaseVocoder.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "dsp/WindowFunctions.h"

#include <cmath>

namespace
{
using Orbalune::SignalProcessing::PhaseVocoder;

constexpr int initialReadFrames = 256;
const char* const selectionProperty = "selection";
} // namespace

VPhaseVocoder::VPhaseVocoder()
    : VInternalAudioProcessor ("Time and Pitch")
{
    {
        const juce::ScopedLock sl (lock);
        currentSampleRate = 44100.0;
        channelCount = 2;
        if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
            if (auto* current = engine->getCurrentFile())
                loopEnd = current->getLength();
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
    vocoders.clear();
    for (int c = 0; c < channelCount; ++c)
    {
        auto vocoder = std::make_unique<PhaseVocoder> (hopSize, (std::uint64_t) blockSize, (std::uint64_t) padLength,
                                                       Orbalune::SignalProcessing::hammingWindow (blockSize),
                                                       Orbalune::SignalProcessing::triangularWindow (blockSize),
                                                       1.0f, 1.0f, frameGrowthLimit);
        vocoder->outputToInternalBuffer = false;
        vocoder->setTimeAndPitchRatio (1.0f, 1.0f);
        vocoder->reset();
        vocoders.push_back (std::move (vocoder));
    }
    fillPositions.assign ((size_t) channelCount, 0);
    readBuffer.setSize (channelCount, initialReadFrames);
    offlinePending.assign ((size_t) channelCount, {});
    offlineStarted = false;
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

void VPhaseVocoder::processorLayoutsChanged()
{
    numChannelsChanged();
}

float VPhaseVocoder::getSpeed() const
{
    auto* parameter = getParameterAt (0);
    return parameter != nullptr ? parameter->getPlainValue() : 1.0f;
}

void VPhaseVocoder::setParameter (int index, float normalisedValue)
{
    VInternalAudioProcessor::setParameter (index, normalisedValue);
    auto* parameter = getParameterAt (index);
    if (parameter == nullptr || index > 1)
        return;

    const float v = parameter->getPlainValue();
    const juce::ScopedLock sl (lock);
    for (auto& vocoder : vocoders)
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
    if (file == listenedFile)
        return;
    if (listenedFile != nullptr)
        listenedFile->removeChangeListener (this);
    listenedFile = file;
    if (file != nullptr)
    {
        file->addChangeListener (this);
        const auto selection = file->getSelection();
        loopEnd = selection.isEmpty() ? file->getLength() : selection.getEnd();
    }
}

void VPhaseVocoder::audioFileClosed()
{
    if (listenedFile != nullptr)
        listenedFile->removeChangeListener (this);
    listenedFile = nullptr;
}

void VPhaseVocoder::changeMessageCallback (VChangeBroadcaster* source, const juce::String& property)
{
    if (property != selectionProperty || source != listenedFile || audioFile == nullptr)
        return;
    const auto selection = audioFile->getSelection();
    loopEnd = selection.isEmpty() ? audioFile->getLength() : selection.getEnd();
}

void VPhaseVocoder::setSuspended (bool shouldBeSuspended)
{
    const juce::ScopedLock sl (lock);
    if (suspended && ! shouldBeSuspended)
    {
        for (auto& vocoder : vocoders)
            vocoder->reset();
        readPosition = audioFile != nullptr ? audioFile->getPlayHead() : 0;
    }
    suspended = shouldBeSuspended;
}

float VPhaseVocoder::getInputDurationSeconds() const
{
    if (audioFile == nullptr || audioFile->getSampleRate() <= 0)
        return 0.0f;
    return (float) audioFile->getLength() / (float) audioFile->getSampleRate();
}

void VPhaseVocoder::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentSampleRate = sampleRate;
    for (auto& vocoder : vocoders)
        vocoder->reset();
    if (readBuffer.getNumSamples() < maximumExpectedSamplesPerBlock)
        readBuffer.setSize (channelCount, maximumExpectedSamplesPerBlock, false, false, true);

    readPosition = 0;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            readPosition = position->getTimeInSamples().orFallback (0);
    lastPlayPosition = readPosition;
    endReached = false;
    offlineStarted = false;
}

void VPhaseVocoder::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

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
    if (vocoders.front()->getTimeRatio() == 1.0f || (looping && playPosition <= lastPlayPosition))
        readPosition = playPosition;
    lastPlayPosition = playPosition;

    // Off, or nothing to read: the block passes as it is.
    if (suspended || audioFile == nullptr)
        return;

    const int numChannels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (looping && readPosition >= loopEnd.load())
    {
        buffer.clear();
        return;
    }

    if (readBuffer.getNumSamples() != n || readBuffer.getNumChannels() != numChannels)
        readBuffer.setSize (numChannels, n, false, false, true);

    const int numVocoders = juce::jmin (numChannels, (int) vocoders.size());
    const auto documentLength = audioFile->getLength();
    bool wroteSilence = false;

    // Channels are filled one after the other; a read feeds every channel at once.
    for (int c = 0; c < numVocoders; ++c)
    {
        auto& vocoder = *vocoders[(size_t) c];
        auto* samples = buffer.getWritePointer (c);
        int& fill = fillPositions[(size_t) c];
        fill = 0;
        while (fill < n)
        {
            if (vocoder.getNumOutputSamples() > 0)
            {
                samples[fill++] = vocoder.popOutput();
            }
            else if (endReached)
            {
                samples[fill++] = 0.0f;
                wroteSilence = true;
            }
            else
            {
                readBuffer.clear();
                const auto r = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, documentLength - readPosition);
                if (r > 0)
                {
                    juce::AudioBuffer<float> part (readBuffer.getArrayOfWritePointers(), numChannels, 0, r);
                    audioFile->getSamples (part, readPosition);
                }
                readPosition += r;
                endReached = r < n || readPosition >= documentLength;
                for (int k = 0; k < numVocoders; ++k)
                {
                    auto& v = *vocoders[(size_t) k];
                    const auto* in = readBuffer.getReadPointer (k);
                    for (int i = 0; i < r; ++i)
                    {
                        v.writeInput (0, in[i]);
                        v.processSample();
                    }
                }
            }
        }
    }

    if (wroteSilence)
        endReached = false;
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
    for (int c = 0; c < numVocoders; ++c)
    {
        auto& vocoder = *vocoders[(size_t) c];
        const auto* in = input.getReadPointer (c);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            vocoder.writeInput (0, in[i]);
            vocoder.processSample();
            // Keep the queue short: a long block at a large stretch would grow it far.
            if ((i & 4095) == 4095)
                while (vocoder.getNumOutputSamples() > 0)
                    offlinePending[(size_t) c].push_back (vocoder.popOutput());
        }
    }
    collectOffline();
    offlineFramesIn += input.getNumSamples();

    const auto target = (juce::int64) std::llround ((double) offlineFramesIn / (double) getSpeed());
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
    const auto target = (juce::int64) std::llround ((double) offlineFramesIn / (double) getSpeed());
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
