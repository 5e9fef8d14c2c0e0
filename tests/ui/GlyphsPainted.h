// The glyphs a component's painting draws: each glyph's font and number, where its ink lands and the
// clip it is drawn into. For checks that every character of a text shows, inside its window, and
// as a real glyph of its face.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace klangorn::test
{
/** A software renderer that notes each glyph it draws: its font and number, where its ink lands
    (empty for a glyph without ink) and the clip it is drawn into, both in the image's coordinates. */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        juce::Font font;
        int number = 0;
        juce::Rectangle<float> ink;
        juce::Rectangle<float> clip;
    };

    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
        const auto toImage = stack->transform.getTransform();
        outline.applyTransform (juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                    .followedBy (transform)
                                    .followedBy (toImage));
        glyphs.push_back ({ font, glyphNumber, outline.isEmpty() ? juce::Rectangle<float>() : outline.getBounds(),
                            getClipBounds().toFloat().transformedBy (toImage) });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<Glyph> glyphs;
};

/** The glyphs with ink that the component's own painting draws, at its whole size (its children
    left out: the alert window keeps an invisible copy of its text in a label). */
inline std::vector<GlyphRecorder::Glyph> glyphsPainted (juce::Component& component)
{
    const juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paint (g);
    }
    auto& glyphs = recorder.glyphs;
    glyphs.erase (std::remove_if (glyphs.begin(), glyphs.end(), [] (const auto& glyph) { return glyph.ink.isEmpty(); }), glyphs.end());
    return glyphs;
}

inline int charactersWithInk (const juce::String& text)
{
    int count = 0;
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        count += juce::CharacterFunctions::isWhitespace (t.getAndAdvance()) ? 0 : 1;
    return count;
}

/** Glyphs whose ink reaches past the left or right edge of the area or of the clip they were
    drawn into. */
inline juce::String glyphsOutside (const std::vector<GlyphRecorder::Glyph>& glyphs, juce::Rectangle<float> area)
{
    juce::StringArray outside;
    for (const auto& glyph : glyphs)
    {
        const auto visible = area.getIntersection (glyph.clip);
        if (glyph.ink.getX() < visible.getX() || glyph.ink.getRight() > visible.getRight())
            outside.add (glyph.ink.toString() + " in " + visible.toString());
    }
    return outside.joinIntoString ("; ");
}
} // namespace klangorn::test
