/*
 * Offers the target format, resampling quality and dither of a conversion, starting from the
 * values of a given file, and writes the choices into the dialog's results. Rates and depths are
 * kept as arrays parallel to their boxes, so that fillResults can turn a selected row back into
 * its value.
 */
#include "ui/dialogs/VSampleTypeConversionView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"
#include "ui/dialogs/VDialogControls.h"
#include "ui/dialogs/VDialogOptions.h"

// Reads the current file once, here; a later change of the current file does not alter the
// choices.
VSampleTypeConversionView::VSampleTypeConversionView (VDialogResultListener* listener, VAudioEngine& engine)
    : VSampleTypeConversionView (listener, engine.getCurrentFile())
{
}

VSampleTypeConversionView::VSampleTypeConversionView (VDialogResultListener* listener, const VAudioFile* file)
    : VDialogView (listener)
{
    const VAudioFormatManager formats;
    sampleRates = formats.getPossibleSampleRates (codecPCM);
    bitDepths = formats.getPossibleBitDepths (codecPCM);
    const int fileRate = file != nullptr ? file->getSampleRate() : 44100;
    const int fileChannels = file != nullptr ? file->getNumChannels() : 2;
    constexpr int maxChannels = 9;

    VDialogOptions::fillSampleRates (sampleRateBox, sampleRates);
    sampleRateBox.setSelectedItemIndex (VDialogOptions::indexOfFirstNotBelow (sampleRates, fileRate),
                                        juce::dontSendNotification);
    VDialogOptions::fillChannels (channelsBox, maxChannels);
    // The item ids are the channel counts themselves, so the count is selected by id. A file with
    // 12 channels starts at 9.
    channelsBox.setSelectedId (VDialogOptions::initialChannels (fileChannels, maxChannels), juce::dontSendNotification);
    VDialogOptions::fillBitDepths (bitDepthBox, bitDepths);
    // The last entry of the depth list is the starting choice, so the order of that list decides
    // the default.
    bitDepthBox.setSelectedItemIndex (bitDepths.size() - 1, juce::dontSendNotification);
    VDialogOptions::fillQualities (qualityBox);
    qualityBox.setSelectedId (VDialogOptions::bestQuality, juce::dontSendNotification);
    VDialogOptions::fillDithers (ditherBox);
    ditherBox.setSelectedItemIndex (0, juce::dontSendNotification);
    for (auto* box : { &sampleRateBox, &channelsBox, &bitDepthBox, &qualityBox, &ditherBox })
        addAndMakeVisible (box);

    // This order is the one resized relies on: labels[0] belongs to the rate box and labels[4] to
    // the dither box. A new row has to be added at the same place in both.
    for (auto* text : { "Sample Rate", "Channels", "Bit Depth", "Quality", "Dither" })
    {
        auto* label = labels.add (std::make_unique<juce::Label>());
        styleLabel (*label, TRANS (text));
        addAndMakeVisible (label);
    }

    // Setting the size calls resized at once, which reads all five labels, so it has to follow the
    // loop that makes them.
    setSize (defaultWidth, defaultHeight);
}

void VSampleTypeConversionView::resized()
{
    VDialogView::resized();
    VDialogLayout::layoutRows ({ { &sampleRateBox, labels[0] }, { &channelsBox, labels[1] },
                                 { &bitDepthBox, labels[2] }, { &qualityBox, labels[3] },
                                 { &ditherBox, labels[4] } });
}

// The results differ in kind: rate and depth are looked-up values, channels and quality are item
// ids, and dither is the row index counted from 0.
void VSampleTypeConversionView::fillResults()
{
    results.set (VDialogKeys::sampleRate, VDialogOptions::valueAtSelection (sampleRateBox, sampleRates));
    results.set (VDialogKeys::channels, channelsBox.getSelectedId());
    results.set (VDialogKeys::bitDepth, VDialogOptions::valueAtSelection (bitDepthBox, bitDepths));
    results.set (VDialogKeys::quality, qualityBox.getSelectedId());
    results.set (VDialogKeys::dither, ditherBox.getSelectedItemIndex());
}
