#pragma once

#include "ui/dialogs/VDialogView.h"

class VAudioFile;

/** The panel of the sample-type conversion dialog: target rate, channels and depth of the current
    file, resampling quality and dither. Writes "Samplerate", "Channels", "BitDepth", "Quality" and
    "Dither". Starts on the first PCM rate not below the file's, its channel count (at most 9) and
    32-bit float. */
class VAudioEngine;

class VSampleTypeConversionView : public VDialogView
{
public:
    /** The initial choices come from the file; without one, from 44100 Hz stereo. */
    VSampleTypeConversionView (VDialogResultListener* listener, const VAudioFile* currentFile);
    /** The same for the engine's current file. */
    VSampleTypeConversionView (VDialogResultListener* listener, VAudioEngine& engine);

    void resized() override;
    void fillResults() override;

    static constexpr int defaultWidth = 322;
    static constexpr int defaultHeight = 260;

private:
    juce::OwnedArray<juce::Label> labels;
    juce::ComboBox sampleRateBox, channelsBox, bitDepthBox, qualityBox, ditherBox;
    juce::Array<int> sampleRates, bitDepths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSampleTypeConversionView)
};
