/*
 * Works out which note a detected frequency belongs to and retunes a phase vocoder by the ratio
 * between the two. Samples pass through detector and vocoder in processSample; the caller runs
 * analyse now and then, which reads the detector, picks a note of the scale by way of snapRatio
 * and sets the ratio for the samples that follow.
 */
#include "processors/spectral/PitchCorrector.h"

#include "dsp/WindowFunctions.h"

#include <cmath>

namespace
{
constexpr double referenceA = 440.0;
// Boundary j lies halfway (geometrically) between notes j and j + 1.
constexpr double boundaryOffset = 3.9583333333333335;

bool outsideScale (int relative, int scale) noexcept
{
    switch (scale)
    {
        case PitchCorrector::major: return relative == 1 || relative == 3 || relative == 6 || relative == 8 || relative == 10;
        case PitchCorrector::minor: return relative == 1 || relative == 4 || relative == 6 || relative == 9 || relative == 11;
        default: return false;
    }
}
} // namespace

PitchCorrector::PitchCorrector (double rate)
    : detector (detectorSize, (std::uint64_t) rate, detectorThreshold),
      vocoder (hopSize, blockSize, padLength, Orbalune::SignalProcessing::hammingWindow (blockSize),
               Orbalune::SignalProcessing::triangularWindow (blockSize), 1.0f, 1.0f, 16.0f),
      sampleRate (rate)
{
    vocoder.outputToInternalBuffer = true;
    vocoder.setTimeAndPitchRatio (1.0f, 1.0f);
    vocoder.reset();

    for (int j = 0; j < numNotes - 1; ++j)
        boundaries[(size_t) j] = referenceA * std::pow (2.0, j / 12.0 - boundaryOffset);
    for (int n = 0; n < numNotes; ++n)
        notes[(size_t) n] = referenceA * std::pow (2.0, n / 12.0 - 4.0);
}

void PitchCorrector::reset()
{
    detector.reset();
    vocoder.reset();
}

int PitchCorrector::nearestNote (double f) const noexcept
{
    if (f < boundaries.front())
        return 0;
    if (f >= boundaries.back())
        return numNotes - 1;
    for (int i = 0; i + 1 < numNotes - 1; ++i)
        if (boundaries[(size_t) i] <= f && f < boundaries[(size_t) i + 1])
            return i + 1;
    return numNotes - 1;
}

int PitchCorrector::adjustToScale (int note, int direction) const noexcept
{
    // Adding 12 keeps the remainder non-negative for keys up to 12. With key 3 and major, note 49
    // gives 58 % 12 = 10, which lies outside, so it moves to 48 or 50.
    const int relative = (note - key + 12) % 12;
    if (! outsideScale (relative, scale))
        return note;

    // One step is enough: in both tables no two neighbouring semitones lie outside.
    const int moved = note + direction;
    // A step past either end goes one note the other way instead, which is inside the scale too.
    if (moved > numNotes - 1)
        return numNotes - 2;
    if (moved < 0)
        return 1;
    return moved;
}

float PitchCorrector::snapRatio (double f, int* noteChosen) const
{
    int n = nearestNote (f);
    const int direction = f >= notes[(size_t) n] ? 1 : -1;
    n = adjustToScale (n, direction);
    if (noteChosen != nullptr)
        *noteChosen = n;
    // In the chromatic scale 450 Hz lies nearest note 48, so the ratio is 440 / 450, about 0.978.
    return (float) (notes[(size_t) n] / f);
}

double PitchCorrector::analyse (float* ratioInUse, int* noteChosen)
{
    const double f = detector.getPitch();
    // Zero, negative and not-a-number all fail this test, and the vocoder then keeps its last
    // ratio.
    if (f > 0.0)
        vocoder.setTimeAndPitchRatio (vocoder.getTimeRatio(), snapRatio (f, noteChosen));
    else if (noteChosen != nullptr)
        *noteChosen = -1;
    if (ratioInUse != nullptr)
        *ratioInUse = vocoder.getPitchRatio();
    return f;
}
