#pragma once

#include <juce_core/juce_core.h>

/** The named values a settings dialog hands back when the user confirms it. Keys are the texts of
    VDialogKeys; a key the dialog did not write reads as a void var (0, false or empty text). */
using VDialogResults = juce::HashMap<juce::String, juce::var>;

/** Receives the values of a confirmed dialog. Called on the message thread from the OK click or the
    Return key; the map belongs to the dialog, which is deleted right after, so keep no reference. */
class VDialogResultListener
{
public:
    virtual ~VDialogResultListener() = default;

    /** dialogId is the window's component ID: one of VDialogIds. */
    virtual void dialogResultReturned (const juce::String& dialogId, VDialogResults& results) = 0;
};

/** The dialog identifiers: each is the component ID of its window, by which the floating windows
    keep to one window per dialog. */
namespace VDialogIds
{
inline constexpr const char* newFile = "com.quellmooraudio.dialog.NewFile";
inline constexpr const char* exportFile = "com.quellmooraudio.dialog.ExportFile";
inline constexpr const char* preferences = "com.quellmooraudio.dialog.Preferences";
inline constexpr const char* sampleTypeConvert = "com.quellmooraudio.dialog.SampleTypeConvert";
inline constexpr const char* normalize = "com.quellmooraudio.dialog.Normalize";
inline constexpr const char* importRawData = "com.quellmooraudio.dialog.ImportRawData";
inline constexpr const char* batchExportFile = "com.quellmooraudio.dialog.batch.ExportFile";
} // namespace VDialogIds

/** Result keys, with the type of each value. */
namespace VDialogKeys
{
inline constexpr const char* fileName = "FileName";                    // text
inline constexpr const char* outputPathName = "OutputPathName";        // text: full path to write
inline constexpr const char* filePath = "FilePath";                    // text: full path of a raw file
inline constexpr const char* codec = "Codec";                          // int: VCodecType
inline constexpr const char* format = "Format";                        // int: VFileFormatType
inline constexpr const char* sampleRate = "Samplerate";                // int: Hz
inline constexpr const char* channels = "Channels";                    // int
inline constexpr const char* bitDepth = "BitDepth";                    // int: bits per sample
inline constexpr const char* quality = "Quality";                      // int: 1 to 3 (VConversionQuality)
inline constexpr const char* dither = "Dither";                        // int: 0 to 3 (VDitherType)
inline constexpr const char* vbr = "VBR";                              // int: 0 constant, 1 variable
inline constexpr const char* bitRate = "BitRate";                      // int: bit/s
inline constexpr const char* offset = "Offset";                        // int64: bytes before the samples
inline constexpr const char* channelIndependent = "ChannelIndependent"; // bool
inline constexpr const char* removeDC = "RemoveDC";                    // bool
inline constexpr const char* targetMaximum = "TargetMaximum";          // double: linear peak, 0 to 1
inline constexpr const char* fileSuffix = "FileSuffix";                // text (batch export settings)
} // namespace VDialogKeys
