#pragma once

#include "document/conversion/VConversionSettings.h"
#include "document/formats/VAudioFileInfo.h"
#include "ui/dialogs/VDialogResultListener.h"

#include <functional>

/** What the main view's dialogs hand back, each read from the dialog's result keys (VDialogKeys,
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

struct ImportRawData
{
    juce::String path;
    VAudioFileInfo info;
    static ImportRawData from (const VDialogResults&);
};

/** A dialog's listener that reads its results into Result and hands them to a callback. */
template <typename Result>
class TypedListener : public VDialogResultListener
{
public:
    explicit TypedListener (std::function<void (const Result&)> callback) : onResult (std::move (callback)) {}

    void dialogResultReturned (const juce::String&, VDialogResults& results) override { onResult (Result::from (results)); }

private:
    std::function<void (const Result&)> onResult;
};
} // namespace VMainDialogs
