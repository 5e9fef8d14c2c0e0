/*
 * Windows a stereo frame, transforms it, and gives every bin a position by how much of one channel
 * cancels the other. That position decides the bin's weight, and the weighted magnitudes go back
 * to time with the original phases. One side's plane is computed for a direction off centre, both
 * for the centre. Frames come out windowed a second time and scaled down, ready for the owner to
 * overlap-add. The work arrays are shared between the steps, so the order inside processFrame
 * matters.
 */
#include "processors/separation/StereoSourceSeparationEngine.h"

#include <algorithm>
#include <cmath>

// The lower limits of 2 keep the divisions by fftSize - 1 and by resolution away from zero. Real
// input needs only the bins up to half the rate: 2049 for a size of 4096. A resolution of 90
// starts with direction 45 and width 22.
StereoSourceSeparationEngine::StereoSourceSeparationEngine (double rate, int size, int azimuthResolution)
    : sampleRate (rate),
      fftSize (std::max (2, size)),
      resolution (std::max (2, azimuthResolution)),
      numBins (fftSize / 2 + 1),
      direction (resolution / 2),
      width (resolution / 4),
      window ((size_t) fftSize),
      forward ((size_t) fftSize, false),
      inverse ((size_t) fftSize, true),
      leftFrame ((size_t) fftSize), rightFrame ((size_t) fftSize),
      leftSpectrum ((size_t) fftSize), rightSpectrum ((size_t) fftSize),
      leftPower ((size_t) numBins), rightPower ((size_t) numBins), leftDirection ((size_t) numBins),
      rightDirection ((size_t) numBins), phaseCosine ((size_t) numBins), leftMagnitude ((size_t) numBins),
      rightMagnitude ((size_t) numBins)
{
    const double pi = 3.14159265358979323846;
    // A Hann window, zero at both ends and symmetric; processFrame applies it before the forward
    // and after the inverse transform.
    for (int j = 0; j < fftSize; ++j)
        window[(size_t) j] = (float) (0.5 * (1.0 - std::cos (2.0 * pi * j / (fftSize - 1))));
}

void StereoSourceSeparationEngine::setDirection (int d) noexcept
{
    const int centre = resolution / 2;
    if (d == centre)
    {
        side = centreSide;
        direction = d;
    }
    else if (d > centre)
    {
        side = rightSide;
        // Mirrored, so that both sides count inwards from their outer edge: with a resolution of
        // 90, 70 becomes 20 on the right and 90 becomes 0.
        direction = resolution - d;
    }
    else
    {
        side = leftSide;
        direction = d;
    }
}

int StereoSourceSeparationEngine::findCancellingStep (float referencePower, float otherPower, float phaseCosine,
                                                      int steps) noexcept
{
    // A digitally silent other channel would divide by zero: the reference is then best left
    // alone at the plane's far end (or, silent too, at 0).
    if (! (otherPower > 0.0f))
        return referencePower > 0.0f ? steps : 0;

    // With 90 steps, equal powers in phase give 45, a gain of 1. A reference with a quarter of the
    // other's power gives 22.5, rounded to 23.
    const float value = (float) steps * 0.5f * std::sqrt (referencePower / otherPower) * phaseCosine;
    // Written as negated comparisons so that a NaN also leaves here; lround below then sees only
    // finite values between 0 and steps.
    if (! (value < (float) steps))
        return steps;
    if (! (value > 0.0f))
        return 0;
    return std::min (steps, (int) std::lround (value));
}

float StereoSourceSeparationEngine::windowWeight (int step) const noexcept
{
    // The width is halved in integers and both ends count as inside: direction 20 and width 24
    // cover steps 8 to 32, and width 25 covers the same.
    const int lo = std::max (0, direction - width / 2);
    const int hi = std::min (resolution, direction + width / 2);
    const bool inside = step >= lo && step <= hi;
    // Mute has hard edges, without the taper that solo gets below.
    if (mode == mute)
        return inside ? 0.0f : 1.0f;

    if (inside)
        return 1.0f;
    // Solo tapers over three steps on each side.
    const int distance = step < lo ? lo - step : step - hi;
    // Weights of 0.75, 0.5 and 0.25 at distances 1, 2 and 3, then 0.
    return distance <= 3 ? 1.0f - 0.25f * (float) distance : 0.0f;
}

namespace
{
/** |z|, rounded once from double precision, as the library's hypotf gives it for any value a
    transform of audio produces, without its cost. */
inline float magnitudeOf (std::complex<float> z) noexcept
{
    // In double the squares of float parts can neither overflow nor vanish.
    const double re = z.real(), im = z.imag();
    return (float) std::sqrt (re * re + im * im);
}

/** z / |z|: the direction of a bin; a zero bin points along the positive real axis, as its phase
    atan2 (0, 0) = 0 would. */
inline std::complex<float> unitOf (std::complex<float> z) noexcept
{
    const double re = z.real(), im = z.imag();
    const double length = std::sqrt (re * re + im * im);
    if (! (length > 0.0))
        return { 1.0f, 0.0f };
    return { (float) (re / length), (float) (im / length) };
}
} // namespace

void StereoSourceSeparationEngine::separatePlane (const Complex* reference, const Complex* other,
                                                  const float* referencePower, const float* otherPower,
                                                  float* magnitudes) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        const Complex r = reference[k], o = other[k];
        const int step = findCancellingStep (referencePower[k], otherPower[k], phaseCosine[(size_t) k], resolution);
        // The magnitude of r - g * o is convex in g, so its largest value over gains 0 to 2 lies
        // at one of the two ends and no search is needed.
        const float maximum = std::max (magnitudeOf (r - 2.0f * o), magnitudeOf (r));
        // The step as a gain: 45 of 90 is 1. For r = o = 1 the minimum is then 0 and the maximum
        // 1, so solo keeps the full magnitude 1.
        const float minimum = magnitudeOf (r - (2.0f * (float) step / (float) resolution) * o);
        const float value = mode == solo ? maximum - minimum : maximum;
        magnitudes[k] = value * windowWeight (step);
    }
}

void StereoSourceSeparationEngine::resynthesise (const float* magnitudes, const Complex* directions, Complex* frame) noexcept
{
    for (int k = 0; k < numBins; ++k)
        leftSpectrum[(size_t) k] = magnitudes[k] * directions[k];
    // The upper bins mirror the lower ones as conjugates, which makes the time frame real up to
    // rounding. With a size of 4096, bin 2049 takes the conjugate of bin 2047.
    for (int k = numBins; k < fftSize; ++k)
        leftSpectrum[(size_t) k] = std::conj (leftSpectrum[(size_t) (fftSize - k)]);
    inverse.transform (leftSpectrum.data(), frame);
}

void StereoSourceSeparationEngine::processFrame (float* left, float* right) noexcept
{
    if (mode == off)
    {
        for (int j = 0; j < fftSize; ++j)
        {
            left[j] /= outputScale;
            right[j] /= outputScale;
        }
        return;
    }

    for (int j = 0; j < fftSize; ++j)
    {
        leftFrame[(size_t) j] = Complex (window[(size_t) j] * left[j], 0.0f);
        rightFrame[(size_t) j] = Complex (window[(size_t) j] * right[j], 0.0f);
    }
    forward.transform (leftFrame.data(), leftSpectrum.data());
    forward.transform (rightFrame.data(), rightSpectrum.data());

    for (int k = 0; k < numBins; ++k)
    {
        const Complex l = leftSpectrum[(size_t) k], r = rightSpectrum[(size_t) k];
        leftPower[(size_t) k] = std::norm (l);
        rightPower[(size_t) k] = std::norm (r);
        // The cosine of the phase difference from the bins' directions: no angles needed.
        const Complex ul = unitOf (l), ur = unitOf (r);
        leftDirection[(size_t) k] = ul;
        rightDirection[(size_t) k] = ur;
        // Rounding can push the dot product of two unit values just past 1, hence the limits.
        // Opposite phases give -1, which findCancellingStep turns into step 0.
        phaseCosine[(size_t) k] = (float) std::clamp ((double) ul.real() * ur.real() + (double) ul.imag() * ur.imag(), -1.0, 1.0);
    }

    // Right-source plane: |L - gR|; left-source plane: |R - gL|. The spectra are copied into the
    // frames first, since resynthesis reuses leftSpectrum as its work array.
    std::copy (leftSpectrum.begin(), leftSpectrum.begin() + numBins, leftFrame.begin());
    std::copy (rightSpectrum.begin(), rightSpectrum.begin() + numBins, rightFrame.begin());
    // The right-source plane takes the left channel as reference, and the left-source plane the
    // right one. A centre direction passes both tests and fills both magnitude arrays.
    if (side != leftSide)
        separatePlane (leftFrame.data(), rightFrame.data(), leftPower.data(), rightPower.data(), rightMagnitude.data());
    if (side != rightSide)
        separatePlane (rightFrame.data(), leftFrame.data(), rightPower.data(), leftPower.data(), leftMagnitude.data());

    // The gain that belongs to the chosen direction. Solo uses it to place the kept source in the
    // opposite channel: direction 20 of 90 gives about 0.44. Mute copies the result at full level.
    const float soloScale = 2.0f * (float) direction / (float) resolution;
    if (side == rightSide)
    {
        resynthesise (rightMagnitude.data(), rightDirection.data(), rightFrame.data());
        const float scale = mode == solo ? soloScale : 1.0f;
        for (int j = 0; j < fftSize; ++j)
            leftFrame[(size_t) j] = rightFrame[(size_t) j] * scale;
    }
    else if (side == leftSide)
    {
        resynthesise (leftMagnitude.data(), leftDirection.data(), leftFrame.data());
        const float scale = mode == solo ? soloScale : 1.0f;
        for (int j = 0; j < fftSize; ++j)
            rightFrame[(size_t) j] = leftFrame[(size_t) j] * scale;
    }
    else
    {
        // Both calls overwrite leftSpectrum, but they read only the magnitude and direction
        // arrays, so the second is not disturbed by the first.
        resynthesise (rightMagnitude.data(), rightDirection.data(), rightFrame.data());
        resynthesise (leftMagnitude.data(), leftDirection.data(), leftFrame.data());
    }

    // The transform pair does not normalise, so its gain of fftSize is divided out here together
    // with outputScale.
    const float norm = 1.0f / ((float) fftSize * outputScale);
    for (int j = 0; j < fftSize; ++j)
    {
        left[j] = leftFrame[(size_t) j].real() * window[(size_t) j] * norm;
        right[j] = rightFrame[(size_t) j].real() * window[(size_t) j] * norm;
    }
}
