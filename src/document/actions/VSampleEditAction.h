#pragma once

#include "document/actions/VProcessAction.h"

/** Replaces a range by samples the user drew in the waveform editor. */
class VSampleEditAction : public VProcessAction
{
public:
    /** Replaces [position, position + sample count) by a copy of the samples. */
    VSampleEditAction (VAudioFile* file, juce::int64 position, const juce::AudioBuffer<float>& samples);

protected:
    void run() override;

private:
    juce::AudioBuffer<float> samples;
};
