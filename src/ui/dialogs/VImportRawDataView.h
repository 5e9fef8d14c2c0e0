#pragma once

#include "ui/dialogs/VDialogControls.h"
#include "ui/dialogs/VDialogView.h"

/** The panel of the raw-data import dialog: how to read a headerless sample file chosen before the
    panel was made. Writes "Samplerate", "Channels", "BitDepth", "Offset" (int64) and "FilePath". */
class VImportRawDataView : public VDialogView
{
public:
    VImportRawDataView (VDialogResultListener* listener, const juce::String& filePath);

    void resized() override;
    void fillResults() override;

    static constexpr int defaultWidth = 322;
    static constexpr int defaultHeight = 242;
    /** 18 decimal digits always fit an int64. */
    static constexpr int maxOffsetDigits = 18;

private:
    VTextField fileField;
    juce::ComboBox sampleRateBox, channelsBox, bitDepthBox;
    VTextField offsetField;
    juce::Label fileLabel, sampleRateLabel, channelsLabel, bitDepthLabel, offsetLabel;
    juce::String filePath;
    juce::Array<int> sampleRates, bitDepths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VImportRawDataView)
};
