/*
 * Splits each channel into four bands, compresses them and writes their sum back over the input.
 * Parameter changes arrive as one flat index, which is decoded into a band and setting or into a
 * crossover, and go to the engines of all channels alike. Processing and rebuilding both hold the
 * processor lock, so the engines cannot be replaced in the middle of a block.
 */
#include "processors/dynamics/VMultiBandCompressor.h"

#include "processors/core/VProcessorIds.h"
#include "processors/dynamics/VSingleBandCompressor.h"

VMultiBandCompressor::VMultiBandCompressor()
    : VDynamicsProcessor ("MultiBand Compressor", VProcessorIds::multiBandCompressor, VMultibandEngine::numBands)
{
    // The engines must exist before pushAllParameters below, or the initial values would reach
    // none.
    rebuildCores();

    for (int band = 0; band < numBands; ++band)
        VSingleBandCompressor::addSettingParameters (*this, "Band" + juce::String (band) + "_");

    const float crossovers[] = { 1000.0f, 3000.0f, 10000.0f };
    // Added after the 4 x 7 band settings, which places the crossovers at indexes 28 to 30 as
    // parameterChanged expects.
    for (int k = 0; k < VMultibandEngine::numCrossovers; ++k)
        addQMParameter (new QMParameter ("Crossover" + juce::String (k), 20.0f, 20000.0f, crossovers[k],
                                         this, false, 0, true, false, 1.0f));

    pushAllParameters();
}

VMultiBandCompressor::~VMultiBandCompressor() = default;

void VMultiBandCompressor::rebuildCores()
{
    // Callers in the base class already hold this lock; JUCE's CriticalSection may be taken again
    // by the same thread.
    const juce::ScopedLock sl (lock);
    // Destroys the old engines with their filter and gain histories, so a pointer obtained from
    // getEngine does not survive a rebuild. The new ones need pushAllParameters to receive the
    // user's settings.
    engines.clear();
    for (int c = 0; c < channelCount; ++c)
        engines.push_back (std::make_unique<VMultibandEngine> (currentSampleRate));
}

const VMultibandEngine* VMultiBandCompressor::getEngine (int channel) const
{
    return juce::isPositiveAndBelow (channel, (int) engines.size()) ? engines[(size_t) channel].get() : nullptr;
}

void VMultiBandCompressor::parameterChanged (int index, double v)
{
    if (index < firstCrossoverIndex)
    {
        // Index 17, for example, is band 17 / 7 = 2 and setting 17 % 7 = 3.
        const int band = index / settingsPerBand;
        const auto [which, value] = VSingleBandCompressor::toCoreSetting (index % settingsPerBand, v);
        for (auto& engine : engines)
            engine->setParameter (band, VMultibandEngine::compressorKind, which, value);
        return;
    }

    const int crossover = index - firstCrossoverIndex;
    // At 32000 Hz the limit is 15360 Hz, so a request for 16000 is dropped and the engines keep
    // the crossover they have. At 44100 Hz it is 21168, above the parameter's whole range.
    if (crossover >= VMultibandEngine::numCrossovers || v > crossoverRateLimit * currentSampleRate)
        return;

    for (auto& engine : engines)
        engine->setParameter (0, VMultibandEngine::crossoverKind, crossover, v);
}

namespace
{
/** One channel's split samples and gains for a run of samples, band by band. */
struct BandRun
{
    static constexpr int length = VCompressorEngine::maxRun;
    float bands[VMultibandEngine::numBands][length];
    float gainsDb[VMultibandEngine::numBands][length];
    // The engine calls take arrays of channel pointers, which a two-dimensional array does not
    // convert to. These point into the object itself, so a copied BandRun would still refer to the
    // original's storage.
    float* bandPointers[VMultibandEngine::numBands];
    float* gainPointers[VMultibandEngine::numBands];

    BandRun() noexcept
    {
        for (int b = 0; b < VMultibandEngine::numBands; ++b)
        {
            bandPointers[b] = bands[b];
            gainPointers[b] = gainsDb[b];
        }
    }
};
} // namespace

void VMultiBandCompressor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    // Bounded by the buffer, the engines and the layout, so a host buffer with extra channels
    // leaves those unprocessed.
    const int channels = juce::jmin (buffer.getNumChannels(), (int) engines.size(), channelCount);
    const int numSamples = buffer.getNumSamples();
    auto* const* samples = buffer.getArrayOfWritePointers();

    // Runs of samples: the crossovers split each run sample by sample, then each band compressor
    // takes its band's run at once.
    BandRun runs[2];
    for (int c = 0; c < channels; c += 2)
    {
        // With 5 channels the pairs are 0-1 and 2-3, and channel 4 runs alone with a count of 1.
        const int count = juce::jmin (2, channels - c);
        // Two channels with the same settings run their crossovers side by side.
        const bool paired = count == 2 && engines[(size_t) c]->isInStepWith (*engines[(size_t) c + 1]);

        for (int start = 0; start < numSamples; start += BandRun::length)
        {
            const int n = juce::jmin (BandRun::length, numSamples - start);
            // Both branches leave the same layout in runs, so the code after them need not know
            // which one ran.
            if (paired)
                VMultibandEngine::splitPair (*engines[(size_t) c], *engines[(size_t) c + 1], samples[c] + start,
                                             samples[c + 1] + start, runs[0].bandPointers, runs[1].bandPointers, n);
            else
                for (int j = 0; j < count; ++j)
                    for (int i = 0; i < n; ++i)
                    {
                        float bands[numBands];
                        engines[(size_t) (c + j)]->split (samples[c + j][start + i], bands);
                        for (int b = 0; b < numBands; ++b)
                            runs[j].bands[b][i] = bands[b];
                    }

            for (int j = 0; j < count; ++j)
            {
                auto& run = runs[j];
                // Works on the band arrays in place; the sum below reads them again afterwards.
                // The gains are used only for the display.
                engines[(size_t) (c + j)]->compress (run.bandPointers, run.gainPointers, n);
                float* out = samples[c + j] + start;
                for (int i = 0; i < n; ++i)
                {
                    // Written out for four bands, as is the list of reductions below; a change of
                    // numBands must alter both.
                    const float y = run.bands[0][i] + run.bands[1][i] + run.bands[2][i] + run.bands[3][i];
                    out[i] = y;
                    const float reductions[numBands] = { run.gainsDb[0][i], run.gainsDb[1][i], run.gainsDb[2][i],
                                                         run.gainsDb[3][i] };
                    record (c + j, y, reductions);
                }
            }
        }
    }

    // Comes after all channels are written, so the spectrum shows the compressed output and not
    // the input.
    feedSpectrum (buffer, channels);
}
