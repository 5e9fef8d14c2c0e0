// The glyphs a component draws, as the display draws them at a scale: each glyph's font and number,
// for tests that judge text by what is drawn (no glyph is its face's missing-glyph box).
#pragma once

#include "GlyphsPainted.h"
#include "UiTestSupport.h"

#include <vector>

namespace klangorn::test
{
/** The framework keeps the last 128 layouts of each of Graphics' text calls by font and text,
    whatever typeface the font resolves to now: a text drawn before the typefaces changed would be
    drawn again from there. Drawing 129 other texts through each call pushes them out. */
inline void forgetCachedTextLayouts()
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    for (int i = 0; i <= 128; ++i)
    {
        const auto text = "layout " + juce::String (i);
        g.drawSingleLineText (text, 0, 4);
        g.drawMultiLineText (text, 0, 4, 8);
        g.drawText (text, 0, 0, 8, 8, juce::Justification::left);
        g.drawFittedText (text, 0, 0, 8, 8, juce::Justification::left, 1);
    }
}

/** The program's look and feel, with the built resource folder, as the default one in a language
    while it lives: fonts resolve to the typefaces the program draws with, in that language. */
struct ScopedProgramFonts
{
    explicit ScopedProgramFonts (const char* lang) : language (lang)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        forgetCachedTextLayouts();
    }
    ~ScopedProgramFonts()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
        forgetCachedTextLayouts();
    }

    ScopedResourceFolder resources { builtResourceFolder().getFullPathName() };
    ScopedLanguage language;
    VLookAndFeel lookAndFeel;
};

using DrawnGlyph = GlyphRecorder::Glyph;

/** Paints the component with its children at the display scale into image (made here) and
    returns the glyphs drawn. */
inline std::vector<DrawnGlyph> paintRecordingGlyphs (juce::Component& c, float scale, juce::Image& image)
{
    image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                         juce::roundToInt ((float) c.getHeight() * scale), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
    }
    return recorder.glyphs;
}

/** The glyph the font draws for one character. */
inline int glyphFor (const juce::Font& font, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    return glyphs.isEmpty() ? -1 : glyphs.getFirst();
}

/** True when the glyph's outline is the font's missing-glyph mark: the outline it gives a
    character of a private-use plane, which no face has. */
inline bool isMissingGlyphMark (const juce::Font& font, int glyph)
{
    auto typeface = font.getTypefacePtr();
    juce::Path mark, drawn;
    typeface->getOutlineForGlyph (glyphFor (font, 0x10fffd), mark);
    typeface->getOutlineForGlyph (glyph, drawn);
    return drawn == mark;
}

/** The characters of text (spaces left out) of which no glyph among those drawn is the one the
    drawing font gives it, each followed by " (box)" when that glyph was drawn as the missing-glyph
    mark; empty when every character is drawn as a real glyph. */
inline juce::StringArray charactersNotDrawnAsGlyphs (const std::vector<DrawnGlyph>& drawn, const juce::String& text)
{
    juce::StringArray faults;
    for (auto c : text)
    {
        if (juce::CharacterFunctions::isWhitespace (c))
            continue;
        bool found = false, box = false;
        for (const auto& d : drawn)
        {
            if (glyphFor (d.font, c) != d.number)
                continue;
            found = true;
            box = box || isMissingGlyphMark (d.font, d.number);
        }
        if (! found || box)
            faults.add (juce::String::charToString (c) + (box ? " (box)" : ""));
    }
    return faults;
}
} // namespace klangorn::test
