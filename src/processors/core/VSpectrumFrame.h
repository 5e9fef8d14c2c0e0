#pragma once

#include <kissfft.hh>

#include <complex>
#include <memory>
#include <vector>

/** Gathers one channel's samples into frames of fftSize samples and turns each full frame into a
    magnitude spectrum in dB: Blackman-Harris window, forward FFT, 2·|X[k]|/fftSize, with the upper
    half of the result mirroring the lower. Frames do not overlap: the samples of a call beyond the
    one that completes a frame are dropped. Fed from processBlock (no allocation for sizes made of
    the factors 2, 3, 4 and 5); views read getSpectrum without a lock. */
class VSpectrumFrame
{
public:
    static constexpr int defaultSize = 1024;
    /** The value of an empty bin and of every bin before the first frame. */
    static constexpr double silenceDb = -300.0;

    VSpectrumFrame();
    ~VSpectrumFrame();

    /** Message thread: a new size (at least 2), everything back to its initial values. */
    void setSize (int newSize);
    int getSize() const noexcept { return fftSize; }

    /** Audio thread: adds samples to the frame and analyses it when it is full. */
    void pushSamples (const float* samples, int count);
    /** Starts the next frame afresh. */
    void clear() noexcept { fill = 0; }

    /** fftSize values in dB, the last frame's spectrum. */
    const double* getSpectrum() const noexcept { return spectrumDb.data(); }

private:
    using Complex = std::complex<float>;

    void analyse();

    int fftSize = defaultSize;
    int fill = 0;
    std::vector<Complex> input;
    std::vector<Complex> output;
    std::vector<float> window;
    std::vector<double> spectrumDb;
    std::unique_ptr<kissfft<float>> fft;
};
