/*
 * Builds the form that says how the samples of a raw file are to be read, and turns the choices
 * into dialog results. The constructor asks the audio formats for the PCM rates and bit depths and
 * fills the boxes from those two arrays; fillResults later uses the same arrays to turn a selected
 * row back into a value, so they must stay unchanged in between.
 */
#include "ui/dialogs/VImportRawDataView.h"

#include "document/formats/VAudioFormatManager.h"
#include "ui/dialogs/VDialogOptions.h"

VImportRawDataView::VImportRawDataView (VDialogResultListener* listener, const juce::String& path)
    : VDialogView (listener), filePath (path)
{
    const VAudioFormatManager formats;
    sampleRates = formats.getPossibleSampleRates (codecPCM);
    bitDepths = formats.getPossibleBitDepths (codecPCM);

    addAndMakeVisible (fileField);
    VDialogLayout::makeSingleLineField (fileField);
    // Only an absolute path goes through juce::File, which expects one: "/takes/a.raw" shows as
    // "a.raw", any other text as it stands. The full path stays in filePath for the results.
    fileField.setText (juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : path,
                       juce::dontSendNotification);
    fileField.setReadOnly (true);
    fileField.setEnabled (false);
    fileField.setWantsKeyboardFocus (false);

    VDialogOptions::fillPcmFormatBoxes (sampleRateBox, channelsBox, bitDepthBox, sampleRates, bitDepths);
    for (auto* box : { &sampleRateBox, &channelsBox, &bitDepthBox })
        addAndMakeVisible (box);

    addAndMakeVisible (offsetField);
    offsetField.setText ("0", juce::dontSendNotification);
    VDialogLayout::makeSingleLineField (offsetField);
    offsetField.setInputRestrictions (maxOffsetDigits, "0123456789");

    styleLabel (fileLabel, TRANS ("File Name"));
    styleLabel (sampleRateLabel, TRANS ("Samplerate"));
    styleLabel (channelsLabel, TRANS ("Channels"));
    styleLabel (bitDepthLabel, TRANS ("Bit Depth"));
    styleLabel (offsetLabel, TRANS ("Offset"));
    for (auto* label : { &fileLabel, &sampleRateLabel, &channelsLabel, &bitDepthLabel, &offsetLabel })
        addAndMakeVisible (label);

    setSize (defaultWidth, defaultHeight);
    setOpaque (true);
}

void VImportRawDataView::resized()
{
    VDialogView::resized();
    VDialogLayout::layoutRows ({ { &fileField, &fileLabel }, { &sampleRateBox, &sampleRateLabel },
                                 { &channelsBox, &channelsLabel }, { &bitDepthBox, &bitDepthLabel },
                                 { &offsetField, &offsetLabel } });
}

// Rate and depth are looked up by row in the arrays that filled their boxes, while the channel
// count is the item's id itself. An emptied offset field gives 0, because getLargeIntValue reads
// no digits as 0.
void VImportRawDataView::fillResults()
{
    results.set (VDialogKeys::sampleRate, VDialogOptions::valueAtSelection (sampleRateBox, sampleRates));
    results.set (VDialogKeys::channels, channelsBox.getSelectedId());
    results.set (VDialogKeys::bitDepth, VDialogOptions::valueAtSelection (bitDepthBox, bitDepths));
    // The input restriction keeps the text to at most 18 digits, so it never overflows.
    results.set (VDialogKeys::offset, offsetField.getText().getLargeIntValue());
    results.set (VDialogKeys::filePath, filePath);
}
