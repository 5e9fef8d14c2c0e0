/*
 * Builds the form for a new file's name and PCM format, and copies the choices into the dialog's
 * results. The rate and depth arrays are read once in the constructor, fill the boxes, and are
 * used again by fillResults to turn the selected rows into values.
 */
#include "ui/dialogs/VNewFileView.h"

#include "document/formats/VAudioFormatManager.h"
#include "ui/dialogs/VDialogOptions.h"

VNewFileView::VNewFileView (VDialogResultListener* listener)
    : VDialogView (listener)
{
    const VAudioFormatManager formats;
    sampleRates = formats.getPossibleSampleRates (codecPCM);
    bitDepths = formats.getPossibleBitDepths (codecPCM);

    addAndMakeVisible (fileNameField);
    fileNameField.setText (TRANS ("Untitled"), juce::dontSendNotification);
    VDialogLayout::makeSingleLineField (fileNameField);
    // The suggested name is selected as a whole on focus, so typing replaces it without deleting
    // it first.
    fileNameField.setSelectAllWhenFocused (true);
    fileNameField.addListener (this);

    VDialogOptions::fillPcmFormatBoxes (sampleRateBox, channelsBox, bitDepthBox, sampleRates, bitDepths);
    for (auto* box : { &sampleRateBox, &channelsBox, &bitDepthBox })
        addAndMakeVisible (box);

    styleLabel (fileNameLabel, TRANS ("File Name"));
    styleLabel (sampleRateLabel, TRANS ("Samplerate"));
    styleLabel (channelsLabel, TRANS ("Channels"));
    styleLabel (bitDepthLabel, TRANS ("Bit Depth"));
    for (auto* label : { &fileNameLabel, &sampleRateLabel, &channelsLabel, &bitDepthLabel })
        addAndMakeVisible (label);

    setSize (defaultWidth, defaultHeight);
    setOpaque (true);
}

void VNewFileView::resized()
{
    VDialogView::resized();
    VDialogLayout::layoutRows ({ { &fileNameField, &fileNameLabel }, { &sampleRateBox, &sampleRateLabel },
                                 { &channelsBox, &channelsLabel }, { &bitDepthBox, &bitDepthLabel } });
}

// The name goes out exactly as typed, even when empty. The channel count is the selected item's
// id; rate and depth are rows looked up in the arrays.
void VNewFileView::fillResults()
{
    results.set (VDialogKeys::fileName, fileNameField.getText());
    results.set (VDialogKeys::sampleRate, VDialogOptions::valueAtSelection (sampleRateBox, sampleRates));
    results.set (VDialogKeys::channels, channelsBox.getSelectedId());
    results.set (VDialogKeys::bitDepth, VDialogOptions::valueAtSelection (bitDepthBox, bitDepths));
}

void VNewFileView::textEditorReturnKeyPressed (VMLTextEditor&)
{
    // Passes the OK button to the handler its click goes through, so that Return and a click take
    // one path.
    buttonClicked (&getOkButton());
}
