#pragma once

#include <vector>

/** A processor whose editor shows a scrolling level history: per channel a VScrollscopeRecorder,
    polled by the view on a timer. Inherited beside VInternalAudioProcessor. */
class VScrollscopeProcessor
{
public:
    virtual ~VScrollscopeProcessor() = default;

    /** A channel's first min/max history (2 × getScrollscopeNumPoints() floats, oldest first). */
    virtual const float* getScrollscopeData (int channel) = 0;
    /** Points in each history (600). */
    virtual int getScrollscopeNumPoints() = 0;
    /** A channel's trace histories: pointers into arrays the recorder keeps for the reader, brought
        up to the newest whole history by this call and by getScrollscopeData. */
    virtual std::vector<const float*> copyScrollscopeHistory (int channel) = 0;
    /** Traces (curves) each channel records. */
    virtual int getScrollscopeNumTraces() = 0;
};
