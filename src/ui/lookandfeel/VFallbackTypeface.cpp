/*
 * Splits text into runs by the face that can draw them and presents the result as one typeface.
 * slotOf() picks a face for a character, and the slot is packed into the glyph number, so the
 * drawing methods can find the face again from that number alone. Measuring and positioning share
 * forEachRun() and scaleOf(), which keeps their advances in step. Text that the primary face
 * covers goes straight to that face.
 */
#include "VFallbackTypeface.h"

#include "ui/lookandfeel/VSystemFallbackFaces.h"

#include <limits>

namespace
{
constexpr int primarySlot = 0, programSlot = 1, firstSystemSlot = 2;
// Bounds the slots so that slot * glyphsPerFace plus a glyph fits in an int: 2147483647 / 2097152
// gives 1023, so the highest slot is 1022.
constexpr int slotCount = std::numeric_limits<int>::max() / VFallbackTypeface::glyphsPerFace;
} // namespace

VFallbackTypeface::VFallbackTypeface (Face primaryFace, Face programsFace)
    : juce::Typeface (primaryFace.typeface->getName(), primaryFace.typeface->getStyle()),
      primary (std::move (primaryFace)), programFace (std::move (programsFace))
{
    jassert (primary.typeface != nullptr && primary.coverage != nullptr);
    jassert (programFace.typeface == nullptr || programFace.coverage != nullptr);
}

int VFallbackTypeface::slotOf (juce::juce_wchar c) const
{
    if (primary.coverage->contains (c))
        return primarySlot;
    if (programFace.typeface != nullptr && programFace.coverage->contains (c))
        return programSlot;
    // A negative index means that no system face was found. Index 3 becomes slot 5; one past the
    // slot limit falls back to the primary face.
    const auto system = VSystemFallbackFaces::faceFor (c);
    return system >= 0 && system + firstSystemSlot < slotCount ? system + firstSystemSlot : primarySlot;
}

VFallbackTypeface::Face VFallbackTypeface::faceInSlot (int slot) const
{
    if (slot == primarySlot)
        return primary;
    if (slot == programSlot)
        return programFace;
    return VSystemFallbackFaces::face (slot - firstSystemSlot);
}

float VFallbackTypeface::scaleOf (const Face& face) const noexcept
{
    // Faces are scaled to a height of 1, so their ems differ. With a primary em of 0.8 and another
    // face's em of 1.0, the other face is drawn at 0.8 of its size.
    return primary.coverage->getEmHeight() / face.coverage->getEmHeight();
}

bool VFallbackTypeface::needsFallback (const juce::String& text) const
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (! primary.coverage->contains (t.getAndAdvance()))
            return true;
    return false;
}

template <typename RunCallback>
void VFallbackTypeface::forEachRun (const juce::String& text, RunCallback&& run) const
{
    auto start = text.getCharPointer();
    // For an empty string this looks up the terminating zero, which is harmless because no run is
    // then reported.
    int startSlot = slotOf (*start);
    for (auto t = start; ! t.isEmpty();)
    {
        auto next = t;
        const int slot = slotOf (next.getAndAdvance());
        if (slot != startSlot)
        {
            // The run ends before the character that changed the slot. Slots 0, 0, 1, 0 give three
            // runs, of two, one and one characters.
            run (juce::String (start, t), startSlot);
            start = t;
            startSlot = slot;
        }
        t = next;
    }
    if (! start.isEmpty())
        run (juce::String (start), startSlot);
}

// Line metrics come from the primary face alone, so a fallback character does not change the line
// height.
float VFallbackTypeface::getAscent() const { return primary.typeface->getAscent(); }
float VFallbackTypeface::getDescent() const { return primary.typeface->getDescent(); }
float VFallbackTypeface::getHeightToPointsFactor() const { return primary.typeface->getHeightToPointsFactor(); }
bool VFallbackTypeface::isHinted() const { return primary.typeface->isHinted(); }

float VFallbackTypeface::getStringWidth (const juce::String& text)
{
    if (! needsFallback (text))
        return primary.typeface->getStringWidth (text);

    float width = 0.0f;
    forEachRun (text, [this, &width] (const juce::String& run, int slot)
    {
        const auto face = faceInSlot (slot);
        width += face.typeface->getStringWidth (run) * scaleOf (face);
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

    // Offsets number one more than the glyphs: a leading zero, then the right edge of each glyph.
    xOffsets.add (0.0f);
    float x = 0.0f;
    forEachRun (text, [this, &glyphs, &xOffsets, &x] (const juce::String& run, int slot)
    {
        const auto face = faceInSlot (slot);
        const float scale = scaleOf (face);
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face.typeface->getGlyphPositions (run, runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            // Glyph 20013 in slot 1 becomes 2097152 + 20013 = 2117165; the drawing methods undo
            // this by division and remainder.
            glyphs.add (runGlyphs.getUnchecked (i) + slot * glyphsPerFace);
            // A run starting at x = 2 with offsets 0, 0.5, 1.1 and scale 0.8 adds 2.4 and 2.88,
            // and the next run starts at 2.88. The run's own leading zero is skipped because the
            // previous edge already stands for it.
            xOffsets.add (x + runOffsets[i + 1] * scale);
        }
        x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast() * scale;
    });
}

bool VFallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const auto face = faceInSlot (glyphNumber / glyphsPerFace);
    if (face.typeface == nullptr || ! face.typeface->getOutlineForGlyph (glyphNumber % glyphsPerFace, path))
        return false;
    // Slot 0 is already at the primary face's em and needs no scaling.
    if (glyphNumber >= glyphsPerFace)
        path.applyTransform (juce::AffineTransform::scale (scaleOf (face)));
    return true;
}

juce::EdgeTable* VFallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                          float fontHeight)
{
    if (glyphNumber < glyphsPerFace)
        return primary.typeface->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    const auto face = faceInSlot (glyphNumber / glyphsPerFace);
    if (face.typeface == nullptr)
        return nullptr;
    const auto scale = scaleOf (face);
    // The scale applies before the caller's transform, so it acts about the glyph's origin on the
    // baseline and not about the transformed position.
    return face.typeface->getEdgeTableForGlyph (glyphNumber % glyphsPerFace,
                                                juce::AffineTransform::scale (scale).followedBy (transform),
                                                fontHeight * scale);
}
