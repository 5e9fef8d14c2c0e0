// The typefaces the look and feel gives fonts: characters the font's face lacks (CJK, kana,
// Hangul; Hebrew or accented Greek where the face has none) are drawn from the program's face or a
// system face as real glyphs that fit the line and the measured width, while text the face covers
// keeps its glyphs, advances and style.
#include "DrawnGlyphs.h"

#include "ui/lookandfeel/VFallbackTypeface.h"

using namespace klangorn::test;

namespace
{
struct NamedFont
{
    const char* name;
    juce::Font font;
};

std::vector<NamedFont> fontsToTry()
{
    return { { "plain", juce::Font (14.0f) },
             { "bold", juce::Font (14.0f, juce::Font::bold) },
             { "monospaced", juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain) } };
}

// The Arabic name does not start the line: the monospaced face's own (unjoined) seen reaches left of
// its origin, whichever face draws the rest.
const char* const namesInOtherScripts[] = { "中文名字.wav", "かなカナ.wav", "한국어 노래.wav",
                                            "Ελένη.wav", "שלום.wav", "01 سلام.wav", "Ёлка.wav" };

/** The bounds of the pixels that are not the background. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::RectangleList<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ink.addWithoutMerging ({ x, y, 1, 1 });
    return ink.getBounds();
}
} // namespace

// In English and Chinese, in a plain, a bold and a monospaced font, every character of a name in
// Chinese, kana, Hangul, accented Greek, Hebrew, Arabic or Cyrillic is drawn as a real glyph, and the ink stays on the line the font
// measures: between its ascent and descent, and within the width it reports.
TEST (VFallbackTypeface, DrawsWhatTheFontsFaceLacksAsRealGlyphsOnTheMeasuredLine)
{
    for (const auto* language : { "en_US.UTF-8", "zh_CN.UTF-8" })
    {
        ScopedProgramFonts fonts (language);
        for (const auto& [fontName, font] : fontsToTry())
        {
            for (const auto* utf8 : namesInOtherScripts)
            {
                const auto text = juce::String::fromUTF8 (utf8);
                SCOPED_TRACE (juce::String (language) + " " + fontName + " " + text);
                constexpr int margin = 20;
                constexpr float baseline = (float) margin + 20.0f;
                juce::Image image (juce::Image::ARGB, 300, 80, true);
                GlyphRecorder recorder (image);
                {
                    juce::Graphics g (recorder);
                    g.setColour (juce::Colours::white);
                    g.setFont (font);
                    g.drawSingleLineText (text, margin, (int) baseline);
                }
                EXPECT_EQ (charactersNotDrawnAsGlyphs (recorder.glyphs, text).joinIntoString (" "), "");

                const auto ink = inkBounds (image);
                const float width = font.getStringWidthFloat (text);
                EXPECT_GE (ink.getX(), margin - 1);
                EXPECT_LE (ink.getRight(), margin + (int) std::ceil (width) + 1);
                EXPECT_GE (ink.getY(), (int) std::floor (baseline - font.getAscent()) - 1);
                EXPECT_LE (ink.getBottom(), (int) std::ceil (baseline + font.getDescent()) + 1);
            }
        }
    }
}

// Text the font's face covers is laid out exactly as the face alone lays it out (glyphs and
// advances, kerning included), also beside characters from the other face, and bold stays bold.
TEST (VFallbackTypeface, TextTheFaceCoversKeepsItsGlyphsAdvancesAndStyle)
{
    ScopedProgramFonts fonts ("en_US.UTF-8");
    const auto latin = juce::String ("Take 12, AV To.wav");
    const auto mixed = juce::String::fromUTF8 ("中文 ") + latin;
    for (const auto& [fontName, font] : fontsToTry())
    {
        SCOPED_TRACE (fontName);
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (dynamic_cast<VFallbackTypeface*> (typeface.get()), nullptr);
        auto plain = juce::Font::getDefaultTypefaceForFont (font);

        juce::Array<int> glyphs, plainGlyphs, mixedGlyphs;
        juce::Array<float> offsets, plainOffsets, mixedOffsets;
        typeface->getGlyphPositions (latin, glyphs, offsets);
        plain->getGlyphPositions (latin, plainGlyphs, plainOffsets);
        EXPECT_EQ (glyphs, plainGlyphs);
        EXPECT_EQ (offsets, plainOffsets);
        EXPECT_EQ (typeface->getStringWidth (latin), plain->getStringWidth (latin));

        typeface->getGlyphPositions (mixed, mixedGlyphs, mixedOffsets);
        ASSERT_EQ (mixedGlyphs.size(), mixed.length());
        const int start = mixed.length() - latin.length();
        for (int i = 0; i < latin.length(); ++i)
        {
            EXPECT_EQ (mixedGlyphs[start + i], plainGlyphs[i]) << i;
            EXPECT_FLOAT_EQ (mixedOffsets[start + i + 1] - mixedOffsets[start], plainOffsets[i + 1]) << i;
        }
        EXPECT_FLOAT_EQ (typeface->getStringWidth (mixed), mixedOffsets.getLast());
    }

    juce::Path regularA, boldA;
    const juce::Font regular (14.0f), bold (14.0f, juce::Font::bold);
    regular.getTypefacePtr()->getOutlineForGlyph (glyphFor (regular, 'A'), regularA);
    bold.getTypefacePtr()->getOutlineForGlyph (glyphFor (bold, 'A'), boldA);
    EXPECT_GT (boldA.getBounds().getWidth(), regularA.getBounds().getWidth());
}
