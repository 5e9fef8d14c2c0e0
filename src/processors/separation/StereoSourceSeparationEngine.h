#pragma once

#include <kissfft.hh>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Separates a stereo frame by the direction each frequency component is panned to: per bin it
    finds the gain g (in azimuth steps of 2/resolution) at which one channel scaled by g best
    cancels the other, then keeps only the components whose direction lies in a window (solo) or
    everything outside it (mute). Works on one frame of fftSize samples per channel at a time; the
    owner overlap-adds. Everything is allocated by the constructor; processFrame allocates
    nothing. Not thread-safe: the owner serialises the calls. */
class StereoSourceSeparationEngine
{
public:
    enum Mode { off = 0, solo = 1, mute = 2 };
    enum Side { leftSide = 0, rightSide = 1, centreSide = 2 };
    /** Both outputs are scaled down by this much (and so is the input in mode off). */
    static constexpr float outputScale = 3.8f;

    StereoSourceSeparationEngine (double sampleRate, int fftSize, int azimuthResolution);

    void setMode (int newMode) noexcept { mode = newMode; }
    /** 0 full left to resolution full right, resolution / 2 the centre: picks the side and the
        direction counted from that side's outer edge. */
    void setDirection (int direction) noexcept;
    void setWidth (int newWidth) noexcept { width = newWidth; }

    /** Transforms one frame of fftSize samples per channel in place. */
    void processFrame (float* left, float* right) noexcept;

    int getMode() const noexcept { return mode; }
    int getDirection() const noexcept { return direction; }
    int getWidth() const noexcept { return width; }
    int getSide() const noexcept { return side; }
    int getFftSize() const noexcept { return fftSize; }

    /** The azimuth step at which `other` scaled best cancels `reference` in one bin: rounded
        (resolution / 2) × sqrt (referencePower / otherPower) × cos (phase difference), limited
        to 0..resolution. A silent `other` gives resolution when `reference` is not silent, else 0. */
    static int findCancellingStep (float referencePower, float otherPower, float phaseCosine, int resolution) noexcept;

private:
    using Complex = std::complex<float>;

    /** Fills plane with the separated magnitude of every bin: reference minus g × other. */
    void separatePlane (const Complex* reference, const Complex* other, const float* referencePower,
                        const float* otherPower, float* magnitudes) noexcept;
    float windowWeight (int step) const noexcept;
    /** The spectrum with these magnitudes and directions (unit bins) into a time frame. */
    void resynthesise (const float* magnitudes, const Complex* directions, Complex* frame) noexcept;

    double sampleRate;
    int fftSize;
    int resolution;
    int numBins;
    int mode = mute;
    int direction;
    int width;
    int side = centreSide;

    std::vector<float> window;
    kissfft<float> forward, inverse;
    std::vector<Complex> leftFrame, rightFrame, leftSpectrum, rightSpectrum;
    std::vector<float> leftPower, rightPower;
    std::vector<Complex> leftDirection, rightDirection;   // each bin divided by its magnitude
    std::vector<float> phaseCosine, leftMagnitude, rightMagnitude;
};
