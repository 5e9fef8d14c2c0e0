#pragma once

#include "ui/lookandfeel/VFaceCoverage.h"

#include <juce_graphics/juce_graphics.h>

/** A typeface that draws each character from the first of two faces that has it: the face a font
    asks for, then a face for what it lacks (the program's CJK face, which also has kana and
    Hangul). The framework's Linux typeface draws a character its face lacks as the face's
    missing-glyph box and never reaches its own fallback, so "中文名字.wav" would show four equal
    boxes.

    Text the first face covers keeps its glyphs, advances and kerning exactly. A character only the
    second face has is drawn from it at the first face's em size on the same baseline; measuring
    and drawing use the same advances, so text is never cut where it was measured to fit. */
class VFallbackTypeface : public juce::Typeface
{
public:
    struct Face
    {
        juce::Typeface::Ptr typeface;
        std::shared_ptr<const VFaceCoverage> coverage;
    };

    /** Both faces need a typeface and a coverage. */
    VFallbackTypeface (Face primary, Face fallback);

    /** Glyph numbers from here on are the fallback face's glyph (the number minus this base); the
        framework's faces number their glyphs by character, below it. */
    static constexpr int fallbackGlyphBase = 1 << 24;

    /** True when the character comes from the fallback face: the primary face lacks it and the
        fallback face has it. */
    bool drawsFromFallback (juce::juce_wchar) const noexcept;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String&) override;
    void getGlyphPositions (const juce::String&, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path&) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform&, float fontHeight) override;
    bool isHinted() const override;

private:
    bool needsFallback (const juce::String&) const noexcept;
    /** Calls run (text, fromFallback) for each longest run of characters drawn from one face. */
    template <typename RunCallback>
    void forEachRun (const juce::String&, RunCallback&&) const;

    Face primary, fallback;
    /** Scales the fallback face's outlines and advances to the primary face's em. */
    float fallbackScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFallbackTypeface)
};
