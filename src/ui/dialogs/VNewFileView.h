#pragma once

#include "ui/dialogs/VDialogControls.h"
#include "ui/dialogs/VDialogView.h"

/** The panel of the new-file dialog: the name and the PCM format of an empty new file. Writes
    "FileName", "Samplerate", "Channels" and "BitDepth"; checks nothing. Return in the name field
    confirms like OK. */
class VNewFileView : public VDialogView,
                     public VMLTextEditor::Listener
{
public:
    explicit VNewFileView (VDialogResultListener* listener);

    void resized() override;
    void fillResults() override;
    void textEditorReturnKeyPressed (VMLTextEditor&) override;

    static constexpr int defaultWidth = 322;
    static constexpr int defaultHeight = 204;

private:
    VMLTextEditor fileNameField;
    juce::ComboBox sampleRateBox, channelsBox, bitDepthBox;
    juce::Label fileNameLabel, sampleRateLabel, channelsLabel, bitDepthLabel;
    juce::Array<int> sampleRates, bitDepths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNewFileView)
};
