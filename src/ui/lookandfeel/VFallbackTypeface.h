#pragma once

#include "ui/lookandfeel/VFaceCoverage.h"

#include <juce_graphics/juce_graphics.h>

/** A typeface that draws each character from the first face that has it: the face a font asks
    for, then the program's CJK face (which also has kana and Hangul), then the system face
    fontconfig names for the character (VSystemFallbackFaces). The framework's Linux typeface draws
    a character its face lacks as the face's missing-glyph box and never reaches its own fallback,
    so "中文名字.wav" would show four equal boxes, and "שלום.wav" in the Chinese interface too.

    Text the first face covers keeps its glyphs, advances and kerning exactly. A character from
    another face is drawn from it at the first face's em size on the same baseline; measuring and
    drawing use the same advances, so text is never cut where it was measured to fit. Right-to-left
    text is drawn left to right and Arabic letters unjoined, as the framework lays them out. */
class VFallbackTypeface : public juce::Typeface
{
public:
    struct Face
    {
        juce::Typeface::Ptr typeface;
        std::shared_ptr<const VFaceCoverage> coverage;
    };

    /** The primary face needs a typeface and a coverage; the program's face may be empty (no
        typeface), and the system's faces are tried after it. */
    VFallbackTypeface (Face primary, Face programFace);

    /** Glyph numbers are the face's glyph plus its slot times this: slot 0 is the primary face, 1
        the program's face, 2 and on the system's faces. The framework's faces number their glyphs
        by character, below it. */
    static constexpr int glyphsPerFace = 1 << 21;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String&) override;
    void getGlyphPositions (const juce::String&, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path&) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform&, float fontHeight) override;
    bool isHinted() const override;

private:
    /** The slot of the face that draws the character; the primary face's when none has it. */
    int slotOf (juce::juce_wchar) const;
    Face faceInSlot (int slot) const;
    /** Scales a face's outlines and advances to the primary face's em. */
    float scaleOf (const Face&) const noexcept;
    bool needsFallback (const juce::String&) const;
    /** Calls run (text, slot) for each longest run of characters drawn from one face. */
    template <typename RunCallback>
    void forEachRun (const juce::String&, RunCallback&&) const;

    Face primary, programFace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFallbackTypeface)
};
