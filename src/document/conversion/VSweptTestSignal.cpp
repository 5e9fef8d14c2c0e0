/*
 * Computes a faded sine sweep in memory, then replaces the file with it; a stream or writer that
 * cannot be made, or a failed write, gives false.
 */
#include "document/conversion/VSweptTestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace VSweptTestSignal
{
bool writeFile (const juce::File& file)
{
    constexpr double startFrequency = 20.0, endFrequency = 40000.0;
    constexpr double fadeSeconds = 0.01;
    const int length = (int) (sampleRate * seconds);
    const double rate = std::log (endFrequency / startFrequency) / seconds;
    const double twoPi = juce::MathConstants<double>::twoPi;

    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // The phase is the integral of the rising frequency, so the pitch at time t is 20 x exp
        // (rate x t): 20 Hz at 0, 40000 Hz at 4 s.
        const double phase = twoPi * startFrequency * (std::exp (rate * t) - 1.0) / rate;
        const double fade = juce::jmin (1.0, t / fadeSeconds, (seconds - t) / fadeSeconds);
        const auto value = (float) (std::sin (phase) * fade);
        buffer.setSample (0, i, 0.5f * value);
        buffer.setSample (1, i, -0.25f * value);
    }

    file.getParentDirectory().createDirectory();
    // A JUCE output stream opens an existing file at its end, so without the delete the new WAV
    // would follow the old data.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                          32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}
} // namespace VSweptTestSignal
