#pragma once

#include "processors/core/VFrameHandOver.h"

#include <kissfft.hh>

#include <complex>
#include <memory>
#include <vector>

/** Gathers one channel's samples into frames of fftSize samples and turns each full frame into a
    magnitude spectrum in dB: Blackman-Harris window, forward FFT, 2·|X[k]|/fftSize, with the upper
    half of the result mirroring the lower. Frames do not overlap: the samples of a call beyond the
    one that completes a frame are dropped. Fed from processBlock (no allocation for sizes made of
    the factors 2, 3, 4 and 5). Each spectrum is handed to the view's thread whole, through a
    VFrameHandOver: neither side waits for the other. */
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

    /** Reader (one thread, the view's): fftSize values in dB, the newest whole spectrum handed
        over. The array stays where it is until the next setSize; its values change only in this
        call. */
    const double* getSpectrum() noexcept;
    /** Audio thread: the spectrum it analysed last (its own array, not the handed-over one). */
    const double* getLastAnalysed() const noexcept { return spectrumDb.data(); }

private:
    using Complex = std::complex<float>;

    void analyse();

    int fftSize = defaultSize;
    int fill = 0;
    std::vector<Complex> input;
    std::vector<Complex> output;
    std::vector<float> window;
    std::vector<double> spectrumDb;
    VFrameHandOver<std::vector<double>> handOver;
    std::vector<double> shownDb;
    std::unique_ptr<kissfft<float>> fft;
};
