#pragma once

/** A processor whose editor shows a live spectrum: per channel the last spectrum of a
    VSpectrumFrame, polled by the view on a timer. Inherited beside VInternalAudioProcessor. */
class VFftProcessor
{
public:
    virtual ~VFftProcessor() = default;

    /** getFftSize() values in dB of a channel's newest whole spectrum; null for a channel out of
        range. Called from the view's thread only. */
    virtual const double* getSpectrumData (int channel) = 0;
    /** Points per frame; bin k lies at k × getSpectrumSampleRate() / getFftSize(). */
    virtual int getFftSize() = 0;
    virtual int getNumSpectrumChannels() = 0;
    virtual double getSpectrumSampleRate() = 0;
};
