#pragma once

#include "document/actions/VSaveAction.h"
#include "document/conversion/VConversionSettings.h"

#include <memory>

/** Writes a copy of a document into a new file, converted on the way when the format asks for
    another sample rate or channel count, or for dither: the conversion goes into a cache of the
    action's own, never into the document. The document keeps its path, format record, history
    and "modified" flag. An existing file is never replaced, not even one that appears while the
    copy is written: the export fails instead and the user is told. Never enters the history. */
class VExportAction : public VSaveAction
{
public:
    VExportAction (VAudioFile* file, const VAudioFileInfo& format, const juce::String& path,
                   VConversionQuality quality, VDitherType dither);
    ~VExportAction() override;

protected:
    void run() override;

    VAudioFileInfo getSourceInfo() const override;
    juce::int64 getSourceLength() const override;
    bool readSource (juce::AudioBuffer<float>& block, juce::int64 position) override;
    bool placeFile (const juce::File& temporary, const juce::File& target) override;
    juce::String getPlaceFailureMessage (const juce::String& quotedName) const override;

private:
    class Conversion;

    const VConversionQuality quality;
    const VDitherType dither;
    std::unique_ptr<Conversion> conversion;
    juce::MemoryBlock scratch;

    JUCE_DECLARE_NON_COPYABLE (VExportAction)
};
