/*
 * Collects samples until a frame is full, analyses it in the pushing call and publishes the result
 * for the reader. The audio side works in its own arrays and the reader copies into shownDb, so
 * the hand-over is the only point where the two meet. setSize replaces the arrays of both sides,
 * so neither may be running during it.
 */
#include "processors/core/VSpectrumFrame.h"

#include "dsp/WindowFunctions.h"

#include <algorithm>
#include <cmath>

VSpectrumFrame::VSpectrumFrame()
{
    setSize (defaultSize);
}

VSpectrumFrame::~VSpectrumFrame() = default;

void VSpectrumFrame::setSize (int newSize)
{
    fftSize = std::max (2, newSize);
    fill = 0;
    const Complex initial ((float) silenceDb, 0.0f);
    input.assign ((size_t) fftSize, initial);
    output.assign ((size_t) fftSize, initial);
    window.assign ((size_t) fftSize, 0.0f);
    Orbalune::SignalProcessing::fillBlackmanHarrisWindow (window.data(), fftSize);
    spectrumDb.assign ((size_t) fftSize, silenceDb);
    handOver.reset (spectrumDb);
    shownDb = spectrumDb;
    fft = std::make_unique<kissfft<float>> ((std::size_t) fftSize, false);
}

void VSpectrumFrame::pushSamples (const float* samples, int count)
{
    if (samples == nullptr || count <= 0)
        return;

    if (fill + count < fftSize)
    {
        for (int i = 0; i < count; ++i)
            input[(size_t) (fill + i)] = Complex (samples[i], 0.0f);
        fill += count;
        return;
    }

    // With 1024 values, 1000 already held and 100 arriving, 24 complete the frame and the other 76
    // are not kept.
    const int taken = fftSize - fill;
    for (int i = 0; i < taken; ++i)
        input[(size_t) (fill + i)] = Complex (samples[i], 0.0f);
    analyse();
    fill = 0;
}

void VSpectrumFrame::analyse()
{
    // Windowing in place is harmless because the next frame overwrites the input from index 0.
    for (int k = 0; k < fftSize; ++k)
        input[(size_t) k] *= window[(size_t) k];

    fft->transform (input.data(), output.data());

    const int half = fftSize / 2;
    for (int k = 0; k < half; ++k)
    {
        const float magnitude = 2.0f * std::abs (output[(size_t) k]) / (float) fftSize;
        // Magnitude 1 gives 0 dB and 0.1 gives -20 dB; zero is handled apart because its logarithm
        // is minus infinity.
        spectrumDb[(size_t) k] = magnitude > 0.0f ? 20.0 * std::log10 ((double) magnitude) : silenceDb;
    }
    // For 1024 values, index 512 repeats 511 and index 1023 repeats 0.
    for (int i = 0; i < half; ++i)
        spectrumDb[(size_t) (half + i)] = spectrumDb[(size_t) (half - 1 - i)];

    // The slots have fftSize values each since setSize: copying allocates nothing.
    std::copy (spectrumDb.begin(), spectrumDb.end(), handOver.getWriteFrame().begin());
    handOver.publish();
}

const double* VSpectrumFrame::getSpectrum() noexcept
{
    // Without a new spectrum the previous one stays in place.
    if (handOver.acquire())
        std::copy (handOver.getReadFrame().begin(), handOver.getReadFrame().end(), shownDb.begin());
    return shownDb.data();
}
