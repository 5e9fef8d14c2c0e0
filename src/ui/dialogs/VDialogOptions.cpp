/*
 * Fills the dialogs' combo boxes from value lists, picks the entries they start on and turns a
 * selection back into a value. Position links these steps: the list fillers add items in list
 * order and valueAtSelection reads the list at the selected index, so both need the same list,
 * unchanged in between. Nothing is stored here between calls.
 */
#include "ui/dialogs/VDialogOptions.h"

#include "document/formats/VAudioFormatManager.h"

int VDialogOptions::getMaxChannels (int codec)
{
    switch (codec)
    {
        case codecPCM:    return 9;
        case codecFLAC:   return 8;
        case codecALAC:   return 8;
        case codecAAC:    return 48;
        case codecVorbis: return 2;
        case codecMP3:    return 2;
        case codecWMA:    return 2;
        default:          return 2;
    }
}

juce::String VDialogOptions::sampleRateText (int sampleRate)
{
    return juce::String (sampleRate) + " Hz";
}

juce::String VDialogOptions::bitDepthText (int bits)
{
    // The leading space is part of the translated text, so a translation has to keep it.
    return juce::String (bits) + (bits == 32 ? TRANS (" bits (IEEE float)") : TRANS (" bits"));
}

juce::String VDialogOptions::bitRateText (int bitRate)
{
    // Whole-number division drops the rest: 192000 gives "192 kbps", 127999 gives "127 kbps".
    return juce::String (bitRate / 1000) + " kbps";
}

juce::String VDialogOptions::formatText (const VAudioFormatManager& formats, int format)
{
    // AIFF keeps two extensions on two lines; the first is the one written.
    return "." + juce::StringArray::fromLines (formats.getFileExtension (format))[0];
}

juce::String VDialogOptions::codecText (const VAudioFormatManager& formats, int codec)
{
    juce::StringArray extensions;
    for (auto format : formats.getFormatsForCodec (codec))
        extensions.add (formatText (formats, format));
    return formats.getCodecShortName (codec).toUpperCase() + " (" + extensions.joinIntoString ("; ") + ")";
}

int VDialogOptions::indexOfFirstNotBelow (const juce::Array<int>& values, int value)
{
    // With 96000, 128000 and 192000, a value of 150000 gives index 2, and so does 400000 through
    // the fallback. The result is the nearest value upwards only if the list rises.
    for (int i = 0; i < values.size(); ++i)
        if (values.getUnchecked (i) >= value)
            return i;
    return values.size() - 1;
}

int VDialogOptions::initialBitRateIndex (const juce::Array<int>& bitRates, int fileBitRate)
{
    return indexOfFirstNotBelow (bitRates, fileBitRate == 0 ? defaultBitRate : fileBitRate);
}

int VDialogOptions::initialBitDepthIndex (const juce::Array<int>& depths, int fileBitsPerSample)
{
    const int own = depths.indexOf (fileBitsPerSample);
    // With depths 16 and 24, a 32-bit file starts on index 1. The jmin turns a single entry into
    // index 0 and an empty list into -1.
    return own >= 0 ? own : juce::jmin (1, depths.size() - 1);
}

int VDialogOptions::initialChannels (int fileChannels, int maxChannels)
{
    // A 6-channel file with a maximum of 2 starts on 2, and a count of 0 becomes 1. The inner jmax
    // keeps the range valid when maxChannels is below 1.
    return juce::jlimit (1, juce::jmax (1, maxChannels), fileChannels);
}

void VDialogOptions::fillSampleRates (juce::ComboBox& box, const juce::Array<int>& rates)
{
    // Ids start at 1 because a combo box uses 0 for no selection. Items are appended, so a box
    // that is filled again has to be cleared first.
    for (int i = 0; i < rates.size(); ++i)
        box.addItem (sampleRateText (rates[i]), i + 1);
}

void VDialogOptions::fillBitDepths (juce::ComboBox& box, const juce::Array<int>& depths)
{
    for (int i = 0; i < depths.size(); ++i)
        box.addItem (bitDepthText (depths[i]), i + 1);
}

void VDialogOptions::fillBitRates (juce::ComboBox& box, const juce::Array<int>& bitRates)
{
    for (int i = 0; i < bitRates.size(); ++i)
        box.addItem (bitRateText (bitRates[i]), i + 1);
}

void VDialogOptions::fillChannels (juce::ComboBox& box, int maxChannels)
{
    // Here the selected id is the channel count itself, while the selected index is one less.
    for (int channels = 1; channels <= maxChannels; ++channels)
        box.addItem (juce::String (channels), channels);
}

void VDialogOptions::fillQualities (juce::ComboBox& box)
{
    box.addItem (TRANS ("1: Good, Fastest Render"), 1);
    box.addItem (TRANS ("2: Better"), 2);
    box.addItem (TRANS ("3: Best"), 3);
}

void VDialogOptions::fillDithers (juce::ComboBox& box)
{
    box.addItem (TRANS ("Off"), 1);
    box.addItem (TRANS ("Rectangle"), 2);
    box.addItem (TRANS ("Triangle"), 3);
    box.addItem (TRANS ("Gaussian"), 4);
}

void VDialogOptions::fillPcmFormatBoxes (juce::ComboBox& rateBox, juce::ComboBox& channelsBox, juce::ComboBox& depthBox,
                                         const juce::Array<int>& rates, const juce::Array<int>& depths)
{
    fillSampleRates (rateBox, rates);
    fillChannels (channelsBox, 9);
    fillBitDepths (depthBox, depths);
    // setText selects the item with this text, wherever 44100 stands in the rates. If it were not
    // listed, the box would show the text with nothing selected and valueAtSelection would give 0.
    rateBox.setText (sampleRateText (44100), juce::dontSendNotification);
    channelsBox.setSelectedItemIndex (1, juce::dontSendNotification);   // "2"
    // Holds only while 16 is the second entry of depths.
    depthBox.setSelectedItemIndex (1, juce::dontSendNotification);      // 16 bits
}

int VDialogOptions::valueAtSelection (const juce::ComboBox& box, const juce::Array<int>& values)
{
    const int index = box.getSelectedItemIndex();
    // The index is -1 without a selection; the range check also covers a list shorter than the
    // box.
    return juce::isPositiveAndBelow (index, values.size()) ? values.getUnchecked (index) : 0;
}
