/*
 * Turns the untyped values of a confirmed dialog into typed requests, one from function per kind
 * of request. Keys the dialog did not write read as 0, false or empty text, so a value for which
 * that would be wrong is checked with contains first. Numbers are cast to their enums without a
 * range check.
 */
#include "ui/commands/VMainDialogs.h"

namespace VMainDialogs
{
NewFile NewFile::from (const VDialogResults& results)
{
    return { results[VDialogKeys::fileName].toString(), (double) results[VDialogKeys::sampleRate], (int) results[VDialogKeys::channels] };
}

ExportFile ExportFile::from (const VDialogResults& results)
{
    auto info = VAudioFileInfo::make ((int) results[VDialogKeys::codec], (int) results[VDialogKeys::format],
                                      (int) results[VDialogKeys::sampleRate], (int) results[VDialogKeys::channels], 0);
    // The optional keys overwrite the record only when present; otherwise a missing bit depth
    // would replace what make had set with 0.
    if (results.contains (VDialogKeys::bitDepth))
        info.bitsPerSample = (int) results[VDialogKeys::bitDepth];
    if (results.contains (VDialogKeys::bitRate))
        info.bitRate = (int) results[VDialogKeys::bitRate];
    if (results.contains (VDialogKeys::vbr))
        info.bitRateMode = (int) results[VDialogKeys::vbr];
    // A missing quality would read as 0, outside the range 1 to 3, so high stands in for it.
    // Dither needs no such check, since 0 is within its range.
    const auto quality = results.contains (VDialogKeys::quality) ? (VConversionQuality) (int) results[VDialogKeys::quality]
                                                                  : conversionQualityHigh;
    return { results[VDialogKeys::outputPathName].toString(), info, quality, (VDitherType) (int) results[VDialogKeys::dither] };
}

SampleTypeConvert SampleTypeConvert::from (const VDialogResults& results)
{
    // There is no fallback here, unlike in the export: the dialog has to write the quality, or it
    // arrives as 0.
    return { (double) results[VDialogKeys::sampleRate], (int) results[VDialogKeys::channels], (int) results[VDialogKeys::bitDepth],
             (VConversionQuality) (int) results[VDialogKeys::quality], (VDitherType) (int) results[VDialogKeys::dither] };
}

Normalize Normalize::from (const VDialogResults& results)
{
    return { (bool) results[VDialogKeys::channelIndependent], (bool) results[VDialogKeys::removeDC],
             (float) (double) results[VDialogKeys::targetMaximum] };
}

ImportRawData ImportRawData::from (const VDialogResults& results)
{
    // Starts from a default record, so the fields of info not set below keep their defaults.
    ImportRawData request;
    request.path = results[VDialogKeys::filePath].toString();
    request.info.sampleRate = (int) results[VDialogKeys::sampleRate];
    request.info.numChannels = (int) results[VDialogKeys::channels];
    request.info.bitsPerSample = (int) results[VDialogKeys::bitDepth];
    // Up to 18 digits: the offset stays 64 bits from the dialog to the reader.
    request.info.rawDataOffset = (juce::int64) results[VDialogKeys::offset];
    return request;
}
} // namespace VMainDialogs
