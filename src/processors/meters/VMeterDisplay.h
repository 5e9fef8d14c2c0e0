#pragma once

/** What a meter processor asks of its open view without knowing the interface above it: the view
    implements this, the processor finds it through getActiveEditor(). Both calls may come from
    any thread but the audio callback; the view serialises them with its own painting. */
class VMeterDisplay
{
public:
    virtual ~VMeterDisplay() = default;

    /** Bars and markers to zero, clip indicators off. */
    virtual void resetMeter() = 0;
    /** The smoothing factors again, after a prepare. */
    virtual void updateDecayCoefficients() = 0;
};
