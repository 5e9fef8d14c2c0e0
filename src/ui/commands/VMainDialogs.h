#pragma once

#include "document/conversion/VConversionSettings.h"
#include "document/formats/VAudioFileInfo.h"
#include "ui/commands/VDialogResultListener.h"

/** What the program's dialogs hand back, each read from the dialog's result keys (VDialogKeys,
    which the dialogs write) in one place. */
namespace VMainDialogs
{
struct NewFile
{
    juce::String name;
    double sampleRate = 0.0;
    int channels = 0;
    static NewFile from (const VDialogResults&);
};

/** The export dialog's results (and the batch export settings' format): codec, format, rate and
    channels, and the bit depth, bit rate and its mode only when the dialog wrote them; the best
    conversion quality and no dither unless the dialog says otherwise. */
struct ExportFile
{
    juce::String path;
    VAudioFileInfo info;
    VConversionQuality quality {};
    VDitherType dither {};
    static ExportFile from (const VDialogResults&);
};

struct SampleTypeConvert
{
    double sampleRate = 0.0;
    int channels = 0, bitDepth = 0;
    VConversionQuality quality {};
    VDitherType dither {};
    static SampleTypeConvert from (const VDialogResults&);
};

struct Normalize
{
    bool channelIndependent = false, removeDC = false;
    float targetMaximum = 0.0f;
    static Normalize from (const VDialogResults&);
};

/** A headerless file to read: its path, and rate, channels, bits and the bytes to skip. */
struct ImportRawData
{
    juce::String path;
    VAudioFileInfo info;
    static ImportRawData from (const VDialogResults&);
};
} // namespace VMainDialogs
