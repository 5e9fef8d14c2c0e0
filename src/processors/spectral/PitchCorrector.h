#pragma once

#include "dsp/PhaseVocoder.h"
#include "processors/spectral/YinFFT.h"

#include <array>
#include <memory>

/** One channel of Pitch Correction: a YIN detector listening to the input and a phase vocoder
    (output lagging by blockSize - 1) that shifts the signal by the ratio between the nearest
    note of the chosen key and scale and the detected pitch. Notes run from 0 (27.5 Hz) to 96
    (7040 Hz); n mod 12 counts semitones above A. */
class PitchCorrector
{
public:
    enum Scale : int
    {
        chromatic = 0,
        major = 1,
        minor = 2
    };

    static constexpr int numNotes = 97;
    static constexpr int detectorSize = 2048;
    static constexpr double detectorThreshold = 0.15;
    static constexpr int hopSize = 256;
    static constexpr int blockSize = 2048;
    static constexpr int padLength = 2048;

    explicit PitchCorrector (double sampleRate);

    /** Target note frequency / f for a detected frequency f, and the note chosen. */
    float snapRatio (double frequency, int* noteChosen = nullptr) const;
    /** The nearest note of a frequency, 0 to 96. */
    int nearestNote (double frequency) const noexcept;
    double getNoteFrequency (int note) const noexcept { return notes[(size_t) note]; }

    /** Detects the pitch and, when one is found, retunes the vocoder. Returns the detected pitch
        (0, negative or not a number when there is none) and the ratio then in use. */
    double analyse (float* ratioInUse = nullptr, int* noteChosen = nullptr);

    /** One sample through detector and vocoder. */
    float processSample (float x)
    {
        detector.pushSample (x);
        return vocoder.filterSample (x);
    }

    void reset();
    void setKey (int semitonesAboveA) noexcept { key = semitonesAboveA; }
    void setScale (int newScale) noexcept { scale = newScale; }
    int getKey() const noexcept { return key; }
    int getScale() const noexcept { return scale; }
    float getPitchRatio() const noexcept { return vocoder.getPitchRatio(); }
    /** The vocoder processSample feeds, for an analysis run ahead of it offline. */
    Orbalune::SignalProcessing::PhaseVocoder& getVocoder() noexcept { return vocoder; }

private:
    int adjustToScale (int note, int direction) const noexcept;

    YinFFT detector;
    Orbalune::SignalProcessing::PhaseVocoder vocoder;
    double sampleRate;
    std::array<double, numNotes - 1> boundaries {};
    std::array<double, numNotes> notes {};
    int key = 3;
    int scale = chromatic;
};
