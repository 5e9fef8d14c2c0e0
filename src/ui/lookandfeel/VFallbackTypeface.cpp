#include "VFallbackTypeface.h"

VFallbackTypeface::VFallbackTypeface (Face primaryFace, Face fallbackFace)
    : juce::Typeface (primaryFace.typeface->getName(), primaryFace.typeface->getStyle()),
      primary (std::move (primaryFace)), fallback (std::move (fallbackFace))
{
    jassert (primary.typeface != nullptr && primary.coverage != nullptr);
    jassert (fallback.typeface != nullptr && fallback.coverage != nullptr);
    fallbackScale = primary.coverage->getEmHeight() / fallback.coverage->getEmHeight();
}

bool VFallbackTypeface::drawsFromFallback (juce::juce_wchar c) const noexcept
{
    return ! primary.coverage->contains (c) && fallback.coverage->contains (c);
}

bool VFallbackTypeface::needsFallback (const juce::String& text) const noexcept
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (drawsFromFallback (t.getAndAdvance()))
            return true;
    return false;
}

template <typename RunCallback>
void VFallbackTypeface::forEachRun (const juce::String& text, RunCallback&& run) const
{
    auto start = text.getCharPointer();
    bool startFromFallback = drawsFromFallback (*start);
    for (auto t = start; ! t.isEmpty();)
    {
        auto next = t;
        const bool fromFallback = drawsFromFallback (next.getAndAdvance());
        if (fromFallback != startFromFallback)
        {
            run (juce::String (start, t), startFromFallback);
            start = t;
            startFromFallback = fromFallback;
        }
        t = next;
    }
    if (! start.isEmpty())
        run (juce::String (start), startFromFallback);
}

float VFallbackTypeface::getAscent() const { return primary.typeface->getAscent(); }
float VFallbackTypeface::getDescent() const { return primary.typeface->getDescent(); }
float VFallbackTypeface::getHeightToPointsFactor() const { return primary.typeface->getHeightToPointsFactor(); }
bool VFallbackTypeface::isHinted() const { return primary.typeface->isHinted(); }

float VFallbackTypeface::getStringWidth (const juce::String& text)
{
    if (! needsFallback (text))
        return primary.typeface->getStringWidth (text);

    float width = 0.0f;
    forEachRun (text, [this, &width] (const juce::String& run, bool fromFallback)
    {
        width += fromFallback ? fallback.typeface->getStringWidth (run) * fallbackScale
                              : primary.typeface->getStringWidth (run);
    });
    return width;
}

void VFallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    if (! needsFallback (text))
    {
        primary.typeface->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    xOffsets.add (0.0f);
    float x = 0.0f;
    forEachRun (text, [this, &glyphs, &xOffsets, &x] (const juce::String& run, bool fromFallback)
    {
        auto& face = fromFallback ? *fallback.typeface : *primary.typeface;
        const float scale = fromFallback ? fallbackScale : 1.0f;
        const int base = fromFallback ? fallbackGlyphBase : 0;
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face.getGlyphPositions (run, runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs.getUnchecked (i) + base);
            xOffsets.add (x + runOffsets[i + 1] * scale);
        }
        x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast() * scale;
    });
}

bool VFallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (glyphNumber < fallbackGlyphBase)
        return primary.typeface->getOutlineForGlyph (glyphNumber, path);

    if (! fallback.typeface->getOutlineForGlyph (glyphNumber - fallbackGlyphBase, path))
        return false;
    path.applyTransform (juce::AffineTransform::scale (fallbackScale));
    return true;
}

juce::EdgeTable* VFallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                          float fontHeight)
{
    if (glyphNumber < fallbackGlyphBase)
        return primary.typeface->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    return fallback.typeface->getEdgeTableForGlyph (glyphNumber - fallbackGlyphBase,
                                                    juce::AffineTransform::scale (fallbackScale).followedBy (transform),
                                                    fontHeight * fallbackScale);
}
