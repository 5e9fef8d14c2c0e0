/*
 * Runs a pitch corrector on each channel and reports what the detectors found. Every sample passes
 * through its channel's corrector, and a per-channel counter triggers an analysis that retunes the
 * vocoder from the next sample on. Live blocks go channel by channel on the calling thread;
 * offline blocks spread over threads and collect their findings first. Either way the findings
 * enter a fixed queue that a timer empties to standard output. Correctors and counters are rebuilt
 * together, under the lock, when the rate or the channel count changes.
 */
#include "processors/spectral/VAutotune.h"

#include "processors/core/ChannelThreads.h"
#include "processors/core/VProcessorIds.h"
#include "processors/spectral/AnalysisAhead.h"

#include <iostream>

namespace
{
constexpr double analysisInterval = 0.1; // seconds
// In live playback two channels yield about 5 records per tick (250 ms / 100 ms x 2), well within
// the 63 that a JUCE fifo of size 64 holds.
constexpr int traceIntervalMs = 250;
} // namespace

VAutotune::VAutotune()
    : VInternalAudioProcessor ("Pitch Correction", VProcessorIds::autotune)
{
    {
        const juce::ScopedLock sl (lock);
        currentSampleRate = 44100.0;
        channelCount = 2;
        createCorrectors();
    }
    setLatencySamples (PitchCorrector::blockSize - 1);

    addQMParameter (new QMParameter ("Key_ComboBoxSelectedId", 1.0f, 12.0f, 1.0f, this, false, 13, false, false, 1.0f));
    addQMParameter (new QMParameter ("Scale_ComboBoxSelectedId", 1.0f, 3.0f, 1.0f, this, false, 4, false, false, 1.0f));
    pushAllParameters();

    startTimer (traceIntervalMs);
}

VAutotune::~VAutotune()
{
    // Stopped before the members go: the timer base is destroyed after them, and a callback in
    // between would read a dead queue.
    stopTimer();
}

void VAutotune::createCorrectors()
{
    correctors.clear();
    for (int c = 0; c < channelCount; ++c)
        correctors.push_back (std::make_unique<PitchCorrector> (currentSampleRate));
    analysisCounters.assign ((size_t) channelCount, 0);
    analysisTotals.assign ((size_t) channelCount, 0);
    // New correctors start with their own default key and scale, so the chosen ones are set again.
    applyKeyAndScale();
}

void VAutotune::applyKeyAndScale()
{
    for (auto& corrector : correctors)
    {
        corrector->setKey (keyOffset);
        corrector->setScale (scale);
    }
}

void VAutotune::numChannelsChanged()
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmax (1, getTotalNumInputChannels());
        createCorrectors();
    }
    pushAllParameters();
}

void VAutotune::parameterChanged (int index, double plainValue)
{
    const int v = juce::roundToInt ((float) plainValue);
    // The combo box counts from C, the corrector from A: 1 (C) gives 3, 10 (A) gives 12 % 12 = 0.
    if (index == 0 && v >= 1 && v <= 12)
        keyOffset = (v + 2) % 12;
    else if (index == 1 && v >= 1 && v <= 3)
        scale = v - 1;
    else
        return;
    applyKeyAndScale();
}

void VAutotune::prepareToPlay (double sampleRate, int)
{
    const juce::ScopedLock sl (lock);
    if (sampleRate != currentSampleRate)
    {
        // The detector is built for one rate, so a new rate needs new correctors; at the same rate
        // a reset of the existing ones is enough.
        currentSampleRate = sampleRate;
        createCorrectors();
    }
    else
    {
        for (auto& corrector : correctors)
            corrector->reset();
    }
    std::fill (analysisCounters.begin(), analysisCounters.end(), 0);
    std::fill (analysisTotals.begin(), analysisTotals.end(), 0);
}

void VAutotune::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    const int numChannels = juce::jmin (buffer.getNumChannels(), (int) correctors.size());
    if (! isNonRealtime())
    {
        for (int c = 0; c < numChannels; ++c)
            processChannel (buffer.getWritePointer (c), buffer.getNumSamples(), c, nullptr);
        return;
    }

    // Applied offline: the channels' correctors share nothing, so each runs on a thread of its own
    // (this one takes the first) with its vocoder's analyses run ahead on helpers; the detector's
    // findings are traced afterwards in channel order, as one after the other would trace them.
    if (analysisAhead.size() != (size_t) numChannels)
    {
        analysisAhead.clear();
        for (int c = 0; c < numChannels; ++c)
            analysisAhead.push_back (std::make_unique<AnalysisAhead> (AnalysisAhead::workersPerChannel (numChannels)));
    }
    std::vector<std::vector<TraceRecord>> traces ((size_t) numChannels);
    // Taken here: a write pointer also marks the buffer as not clear, which the channels' threads
    // would otherwise all write at once.
    std::vector<float*> channels ((size_t) numChannels);
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = buffer.getWritePointer (c);
    runChannelsInParallel (numChannels, [&] (int c)
    {
        auto& ahead = *analysisAhead[(size_t) c];
        // The order matters: begin needs the input before processChannel overwrites it in place,
        // and end waits for the helpers and detaches from the vocoder before the block is handed
        // back.
        ahead.begin (correctors[(size_t) c]->getVocoder(), buffer.getReadPointer (c), buffer.getNumSamples());
        processChannel (channels[(size_t) c], buffer.getNumSamples(), c, &traces[(size_t) c]);
        ahead.end();
    });
    for (const auto& channelTrace : traces)
        for (const auto& record : channelTrace)
            trace (record);
}

void VAutotune::processChannel (float* samples, int numSamples, int channel, std::vector<TraceRecord>* collected)
{
    // At 44100 Hz this is 4410 frames. The counter lives across blocks, so the spacing does not
    // depend on the block size.
    const int interval = (int) (analysisInterval * currentSampleRate);
    auto& corrector = *correctors[(size_t) channel];
    int& counter = analysisCounters[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        samples[i] = corrector.processSample (samples[i]);
        if (++counter >= interval)
        {
            TraceRecord record;
            // The sample just written still had the old ratio. Without a pitch, note comes back as
            // -1 and target stays 0.
            record.detected = corrector.analyse (nullptr, &record.note);
            if (record.note >= 0)
                record.target = corrector.getNoteFrequency (record.note);
            ++analysisTotals[(size_t) channel];
            counter = 0;
            if (collected != nullptr)
                collected->push_back (record);
            else
                trace (record);
        }
    }
}

void VAutotune::trace (const TraceRecord& record)
{
    // A full trace drops the record rather than wait.
    const auto scope = traceFifo.write (1);
    // One record never wraps, so the first range suffices. The scope publishes the slot when it
    // ends, after the record is written.
    if (scope.blockSize1 > 0)
        traceRecords[(size_t) scope.startIndex1] = record;
}

void VAutotune::timerCallback()
{
    const auto scope = traceFifo.read (traceFifo.getNumReady());
    auto print = [this] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& record = traceRecords[(size_t) i];
            if (record.note >= 0)
                std::cout << "Target Freq: " << record.target << ". Note: " << record.note
                          << ". Note(rel)" << record.note % 12;
            std::cout << std::endl << "Detected Freq: " << record.detected << ". ";
        }
    };
    // Records that wrap past the end of the ring come back as two ranges. Their slots are freed
    // only when scope ends, after printing.
    print (scope.startIndex1, scope.blockSize1);
    print (scope.startIndex2, scope.blockSize2);
}

float VAutotune::getPitchRatio (int channel) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (channel, (int) correctors.size()) ? correctors[(size_t) channel]->getPitchRatio() : 1.0f;
}

int VAutotune::getNumAnalyses (int channel) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (channel, (int) analysisTotals.size()) ? analysisTotals[(size_t) channel] : 0;
}
