// Processor benchmark: every processor the factory creates, at 48 kHz stereo in 512-frame blocks
// over 60 s of noise and tone, with its defaults and, where a processor has one, its most costly
// setting. Prints the real-time factor (by the wall clock and by the thread's CPU time, which a loaded
// machine disturbs less) and the worst block against the block's 10.7 ms budget. A setting under
// which every block leaves the processor as it came (Time and Pitch previews nothing without a
// document, Noise Reduction has learnt no profile, ...) measures no work: its row says so instead.
//
// Usage: processor_benchmark [--write-output FILE | --check-output FILE] [seconds] [identifier suffix filter]
//        (default 60, all). --write-output keeps every real-time row's output (float32, block after
//        block, channel after channel) in FILE; --check-output compares each row with that file
//        instead (same seconds and filter), prints the largest difference and fails when one exceeds
//        1e-6: a change meant to make a processor faster without changing what it computes is
//        checked against the build before it. The offline rows (Time and Pitch, Autotune applied)
//        are recorded too, and every check also counts the samples whose bits differ.

#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/dynamics/VDynamicsProcessor.h"
#include "processors/spectral/VDoppler.h"
#include "processors/spectral/VNoiseReduction.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int blockSize = 512;

constexpr float outputTolerance = 1.0e-6f;

using Clock = std::chrono::steady_clock;

/** The rows' outputs of an earlier run, written (or read back and compared) outside the timing. */
struct OutputRecord
{
    std::FILE* file = nullptr;
    bool checking = false;
    bool exceeded = false;
    std::vector<float> expected;
    /** Samples compared so far whose bits differ from the record (NaN and -0 included). */
    long long differingBits = 0;

    /** Adds (or compares) one processed block; returns the largest difference from the record. */
    float take (const juce::AudioBuffer<float>& block)
    {
        if (file == nullptr)
            return 0.0f;
        float largest = 0.0f;
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            const auto n = (size_t) block.getNumSamples();
            const float* samples = block.getReadPointer (c);
            if (! checking)
            {
                std::fwrite (samples, sizeof (float), n, file);
                continue;
            }
            expected.resize (n);
            if (std::fread (expected.data(), sizeof (float), n, file) != n)
                return std::numeric_limits<float>::infinity();
            for (size_t i = 0; i < n; ++i)
            {
                largest = std::max (largest, std::abs (samples[i] - expected[i]));
                differingBits += std::memcmp (samples + i, expected.data() + i, sizeof (float)) != 0 ? 1 : 0;
            }
        }
        return largest;
    }
};

OutputRecord outputRecord;

/** After a row: how far its output, recorded with take, was from the record. */
void reportCheck (const char* name, const juce::String& label, float largestDifference)
{
    if (! outputRecord.checking)
        return;
    std::printf ("%-22s %-34s largest difference from the recorded output %g, samples with other bits %lld\n", name,
                 label.toRawUTF8(), (double) largestDifference, outputRecord.differingBits);
    outputRecord.exceeded |= ! (largestDifference <= outputTolerance);
    outputRecord.differingBits = 0;
}

/** CPU time of the calling thread in seconds: unlike the wall clock it does not count the time the
    thread waits for a core, so runs on a shared, loaded machine stay comparable. */
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double threadCpuSeconds() { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }
/** All threads: the offline apply spreads its channels over threads of its own. */
double processCpuSeconds() { return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID); }

struct Setting
{
    const char* suffix;
    const char* label;
    /** Parameters set once before preparing. */
    void (*setUp) (VInternalAudioProcessor&);
    /** Called before every block (a parameter kept gliding); may be null. */
    void (*beforeBlock) (VInternalAudioProcessor&, int block);
};

// The costly settings; every creatable processor is also measured with its defaults.
const Setting worstCases[] = {
    { "Amplification", "every channel +6 dB",
      [] (VInternalAudioProcessor& p) { p.setParameterValue (0, 6.0f, false); p.setParameterValue (1, 6.0f, false); },
      nullptr },
    { "Delay", "2 s on both channels, feedback 0.9",
      [] (VInternalAudioProcessor& p)
      {
          for (int channel = 0; channel < 2; ++channel)
          {
              p.setParameterValue (2 * channel, 2.0f, false);
              p.setParameterValue (2 * channel + 1, 0.9f, false);
          }
          p.setParameterValue (65, 3000.0f, false);
          p.setParameterValue (66, 200.0f, false);
      },
      nullptr },
    { "Equalizer", "all bands on, cut orders 8, a peak gliding",
      [] (VInternalAudioProcessor& p)
      {
          for (int band = 0; band < 9; ++band)
              p.setParameterValue (28 + band, 1.0f, false);
          p.setParameterValue (2, 8.0f, false);
          p.setParameterValue (26, 8.0f, false);
          for (int peak = 0; peak < 5; ++peak)
              p.setParameterValue (8 + 3 * peak, 6.0f, false);
      },
      // Peak 3 moves between 300 and 3000 Hz every 8 blocks, so a glide is nearly always running.
      [] (VInternalAudioProcessor& p, int block)
      {
          if (block % 8 == 0)
              p.setParameterValue (12, (block / 8) % 2 == 0 ? 3000.0f : 300.0f, false);
      } },
    { "Autotune", "key C major",
      [] (VInternalAudioProcessor& p) { p.setParameterValue (1, 2.0f, false); }, nullptr },
    { "NoiseReduction", "learnt profile",
      nullptr,
      // Learnt after preparing (a new rate drops the profile), before the first timed block.
      [] (VInternalAudioProcessor& p, int block)
      {
          if (block != 0)
              return;
          juce::Random random (3);
          juce::AudioBuffer<float> noise (2, 48000);
          for (int c = 0; c < 2; ++c)
              for (int i = 0; i < noise.getNumSamples(); ++i)
                  noise.setSample (c, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));
          dynamic_cast<VNoiseReduction&> (p).learnNoiseProfileFrom (noise);
      } },
    { "Doppler", "path past the listener",
      [] (VInternalAudioProcessor& p)
      {
          // The pitch ratio changes every 5 ms: each change redesigns the vocoders' resamplers.
          auto& doppler = dynamic_cast<VDoppler&> (p);
          doppler.getPathData().addPoint ({ 0.0f, 0.1f });
          doppler.getPathData().addPoint ({ 1.0f, 0.3f });
          doppler.getPathData().addPoint ({ 0.2f, 0.9f });
          doppler.setUnboundLength ((juce::int64) (600 * sampleRate));
      },
      nullptr },
    { "MultiBandCompressor", "ratio 4, crossovers gliding",
      [] (VInternalAudioProcessor& p) {
          for (int band = 0; band < 4; ++band)
          {
              p.setParameterValue (7 * band, 4.0f, false);        // ratio
              p.setParameterValue (7 * band + 1, -30.0f, false);  // threshold
          }
      },
      // A crossover moves every block, so the coefficients glide all the time.
      [] (VInternalAudioProcessor& p, int block) {
          p.setParameterValue (28, 400.0f + 300.0f * (float) (block % 8), false);
          p.setParameterValue (29, 2000.0f + 500.0f * (float) ((block + 3) % 8), false);
      } },
    { "DeEsser", "split band, 15 ms look-ahead",
      [] (VInternalAudioProcessor& p) {
          p.setParameterValue (0, -45.0f, false);   // threshold
          p.setParameterValue (2, 15.0f, false);    // look-ahead
          p.setParameterValue (5, 0.0f, false);     // wide band off
          p.setParameterValue (6, 1.0f, false);     // split band on
      },
      nullptr },
    { "Limiter", "threshold -30 dB, spectrum shown",
      [] (VInternalAudioProcessor& p) {
          p.setParameterValue (0, -30.0f, false);
          dynamic_cast<VDynamicsProcessor&> (p).setSpectrumMode (true);
      },
      nullptr },
    { "SingleBandCompressor", "ratio 8, threshold -30 dB",
      [] (VInternalAudioProcessor& p) { p.setParameterValue (0, 8.0f, false); p.setParameterValue (1, -30.0f, false); },
      nullptr },
    { "Reverb", "full density and modulation, size 1",
      [] (VInternalAudioProcessor& p) {
          p.setParameterValue (1, 1.0f, false);    // density
          p.setParameterValue (5, 1.0f, false);    // size
          p.setParameterValue (9, 1.0f, false);    // modulation depth
          p.setParameterValue (10, 10.0f, false);  // modulation rate
      },
      nullptr },
    { "StereoSourceSeparation", "solo, wide window",
      [] (VInternalAudioProcessor& p) { p.setParameterValue (1, 1.0f, false); p.setParameterValue (3, 90.0f, false); },
      nullptr },
    { "TextBookFilter", "elliptic band-pass order 8, cutoff gliding",
      [] (VInternalAudioProcessor& p) {
          p.setParameterValue (0, 4.0f, false);
          p.setParameterValue (1, 3.0f, false);
          p.setParameterValue (7, 8.0f, false);
          p.setParameterValue (5, 6000.0f, false);
      },
      [] (VInternalAudioProcessor& p, int block) {
          if (block % 16 == 0)
              p.setParameterValue (4, (block / 16) % 2 == 0 ? 3000.0f : 300.0f, false);
      } },
    { "TextBookFilter", "Butterworth low-pass order 100, cutoff gliding",
      [] (VInternalAudioProcessor& p) { p.setParameterValue (7, 100.0f, false); },
      [] (VInternalAudioProcessor& p, int block) {
          if (block % 16 == 0)
              p.setParameterValue (4, (block / 16) % 2 == 0 ? 8000.0f : 200.0f, false);
      } },
};

juce::AudioBuffer<float> makeInput (int numFrames)
{
    juce::AudioBuffer<float> input (numChannels, numFrames);
    juce::Random random (1);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            input.setSample (c, i, 0.4f * std::sin (0.0576f * (float) i) + 0.2f * (2.0f * random.nextFloat() - 1.0f));
    return input;
}

void measure (const juce::String& identifier, const char* label, const Setting* setting,
              const juce::AudioBuffer<float>& input)
{
    VAudioProcessor::Ptr element (VAudioProcessorFactory().createProcessor (identifier));
    if (element == nullptr || element->getInternalProcessor() == nullptr)
        return;
    auto& processor = *element->getInternalProcessor();
    if (setting != nullptr && setting->setUp != nullptr)
        setting->setUp (processor);
    element->setNonRealtime (false);
    element->prepare (sampleRate, blockSize, juce::AudioChannelSet::stereo(), nullptr);

    juce::AudioBuffer<float> block (numChannels, blockSize);
    double worst = 0.0, total = 0.0, cpu = 0.0, checksum = 0.0;
    float largestDifference = 0.0f;
    int blockIndex = 0;
    bool passedThrough = true;
    for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize, ++blockIndex)
    {
        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, input, c, start, blockSize);
        if (setting != nullptr && setting->beforeBlock != nullptr)
            setting->beforeBlock (processor, blockIndex);

        const double cpu0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        element->process (block);
        const double t = std::chrono::duration<double> (Clock::now() - t0).count();
        cpu += threadCpuSeconds() - cpu0;
        worst = std::max (worst, t);
        total += t;
        checksum += std::abs (block.getSample (0, blockSize - 1));
        if (outputRecord.file != nullptr)
            largestDifference = std::max (largestDifference, outputRecord.take (block));
        for (int c = 0; c < numChannels && passedThrough; ++c)
            passedThrough = std::memcmp (block.getReadPointer (c), input.getReadPointer (c, start), sizeof (float) * blockSize) == 0;
    }

    const auto name = identifier.fromLastOccurrenceOf (".", false, false);
    if (passedThrough)
    {
        std::printf ("%-22s %-34s passes every block through unchanged: no work to measure\n", name.toRawUTF8(), label);
        return;
    }

    const double seconds = (double) input.getNumSamples() / sampleRate;
    const double budgetMs = 1000.0 * blockSize / sampleRate;
    std::printf ("%-22s %-34s real-time factor %9.1f (on CPU time %9.1f)  worst block %7.3f ms (%4.1f%% of %.1f ms)  checksum %.3f\n",
                 name.toRawUTF8(), label, seconds / total,
                 seconds / cpu, worst * 1e3, 100.0 * worst * 1e3 / budgetMs, budgetMs, checksum);
    reportCheck (name.toRawUTF8(), label, largestDifference);
}

/** Wall and CPU seconds spent recording an offline row's output, which the row leaves out. */
struct RecordingTime
{
    double wall = 0.0, cpu = 0.0;
};

/** outputRecord.take for an offline row, outside its timing. */
float takeUntimed (const juce::AudioBuffer<float>& block, RecordingTime& recording)
{
    if (outputRecord.file == nullptr)
        return 0.0f;
    const double cpu0 = threadCpuSeconds();
    const auto t0 = Clock::now();
    const float largest = outputRecord.take (block);
    recording.wall += std::chrono::duration<double> (Clock::now() - t0).count();
    recording.cpu += threadCpuSeconds() - cpu0;
    return largest;
}

void measureOffline (const juce::String& identifier, const juce::AudioBuffer<float>& input)
{
    for (const float timeRatio : { 1.0f, 0.5f, 2.0f })
    {
        VAudioProcessor::Ptr element (VAudioProcessorFactory().createProcessor (identifier));
        if (element == nullptr || element->getInternalProcessor() == nullptr)
            return;
        element->getInternalProcessor()->setParameterValue (0, timeRatio, false);
        element->setNonRealtime (true);
        const int block = (int) (3.0 * sampleRate);
        element->prepare (sampleRate, block, juce::AudioChannelSet::stereo(), nullptr);

        juce::AudioBuffer<float> in (numChannels, block), out (numChannels, 0);
        juce::int64 produced = 0;
        double worst = 0.0;
        RecordingTime recording;
        float largestDifference = 0.0f;
        const double cpu0 = processCpuSeconds();
        const auto t0 = Clock::now();
        for (int start = 0; start + block <= input.getNumSamples(); start += block)
        {
            for (int c = 0; c < numChannels; ++c)
                in.copyFrom (c, 0, input, c, start, block);
            const auto b0 = Clock::now();
            element->processOffline (in, out);
            worst = std::max (worst, std::chrono::duration<double> (Clock::now() - b0).count());
            produced += out.getNumSamples();
            largestDifference = std::max (largestDifference, takeUntimed (out, recording));
        }
        element->finishOffline (out);
        produced += out.getNumSamples();
        largestDifference = std::max (largestDifference, takeUntimed (out, recording));
        const double total = std::chrono::duration<double> (Clock::now() - t0).count() - recording.wall;
        const double cpu = processCpuSeconds() - cpu0 - recording.cpu;
        const double seconds = (double) (input.getNumSamples() / block * block) / sampleRate;
        std::printf ("%-22s %-34s real-time factor %9.1f (on CPU time %9.1f)  worst 3 s block %7.1f ms  frames out %lld\n",
                     "PhaseVocoder", ("offline, Time_Ratio " + juce::String (timeRatio, 1)).toRawUTF8(),
                     seconds / total, seconds / cpu, worst * 1e3, (long long) produced);
        reportCheck ("PhaseVocoder", "offline, Time_Ratio " + juce::String (timeRatio, 1), largestDifference);
    }
}

/** A processor applied to the document: non-real-time, in the apply path's 3-second blocks. */
void measureApplied (const juce::String& identifier, const char* label, const Setting& setting,
                     const juce::AudioBuffer<float>& input)
{
    VAudioProcessor::Ptr element (VAudioProcessorFactory().createProcessor (identifier));
    if (element == nullptr || element->getInternalProcessor() == nullptr)
        return;
    if (setting.setUp != nullptr)
        setting.setUp (*element->getInternalProcessor());
    element->setNonRealtime (true);
    const int block = (int) (3.0 * sampleRate);
    element->prepare (sampleRate, block, juce::AudioChannelSet::stereo(), nullptr);

    juce::AudioBuffer<float> in (numChannels, block), out (numChannels, 0);
    RecordingTime recording;
    float largestDifference = 0.0f;
    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    for (int start = 0; start + block <= input.getNumSamples(); start += block)
    {
        for (int c = 0; c < numChannels; ++c)
            in.copyFrom (c, 0, input, c, start, block);
        element->processOffline (in, out);
        largestDifference = std::max (largestDifference, takeUntimed (out, recording));
    }
    const double total = std::chrono::duration<double> (Clock::now() - t0).count() - recording.wall;
    const double cpu = processCpuSeconds() - cpu0 - recording.cpu;
    const double seconds = (double) (input.getNumSamples() / block * block) / sampleRate;
    std::printf ("%-22s %-34s real-time factor %9.1f (on CPU time %9.1f)\n",
                 identifier.fromLastOccurrenceOf (".", false, false).toRawUTF8(),
                 (juce::String ("applied, ") + label).toRawUTF8(), seconds / total, seconds / cpu);
    reportCheck (identifier.fromLastOccurrenceOf (".", false, false).toRawUTF8(),
                        juce::String ("applied, ") + label, largestDifference);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 2 && (std::strcmp (argv[1], "--write-output") == 0 || std::strcmp (argv[1], "--check-output") == 0))
    {
        outputRecord.checking = std::strcmp (argv[1], "--check-output") == 0;
        outputRecord.file = std::fopen (argv[2], outputRecord.checking ? "rb" : "wb");
        if (outputRecord.file == nullptr)
        {
            std::fprintf (stderr, "cannot open %s\n", argv[2]);
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    const double seconds = argc > 1 ? std::atof (argv[1]) : 60.0;
    const juce::String filter = argc > 2 ? juce::String (argv[2]) : juce::String();
    const auto input = makeInput ((int) (seconds * sampleRate));

    // Time and Pitch is applied offline: 3-second blocks as the apply path hands them over.
    if (juce::String ("PhaseVocoder").contains (filter) || filter.isEmpty())
        measureOffline (juce::String (VAudioProcessorFactory::identifierPrefix) + "PhaseVocoder", input);

    for (const auto& identifier : VAudioProcessorFactory::getAllIdentifiers())
    {
        if (! VAudioProcessorFactory::canCreate (identifier) || ! identifier.contains (filter))
            continue;
        measure (identifier, "defaults", nullptr, input);
        for (const auto& setting : worstCases)
            if (identifier.endsWith (juce::String (".") + setting.suffix))
            {
                measure (identifier, setting.label, &setting, input);
                // Applied offline, its channels run in parallel.
                if (juce::String (setting.suffix) == "Autotune")
                    measureApplied (identifier, setting.label, setting, input);
            }
    }

    juce::DeletedAtShutdown::deleteAll();
    if (outputRecord.file != nullptr)
        std::fclose (outputRecord.file);
    return outputRecord.exceeded ? 1 : 0;
}
