#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

/** What a font face can draw, read once with FreeType: the characters its Unicode character map
    gives a glyph (the framework's Linux typeface draws any other character as the face's
    missing-glyph box), and the size of its em in the units the framework scales a face to, where
    the ascender minus the descender is 1. Immutable once made, so any thread may read it. */
class VFaceCoverage
{
public:
    using Ranges = std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>>;

    /** The mapped characters as sorted, disjoint ranges [first, last]. */
    VFaceCoverage (Ranges mappedCharacters, float emHeight);

    /** The system face the framework draws for a family and style: of the faces fontconfig lists
        under the family, the first (by index, then path) whose own family name is the family and
        whose style name is the style, ignoring case, as the framework picks it. Looked up and read
        once per process, family and style; later calls share the result. Null when there is no
        such face. */
    static std::shared_ptr<const VFaceCoverage> ofSystemFace (const juce::String& family, const juce::String& style);

    /** The first face of font data in memory, as the framework loads such data; null when FreeType
        cannot open it or it has no character map (the framework would crash on either). */
    static std::shared_ptr<const VFaceCoverage> ofData (const void* data, size_t size);

    /** The family and style names FreeType reads from a face of a font file, by which the
        framework finds the face; empty names when FreeType cannot open it. */
    static std::pair<juce::String, juce::String> namesOf (const juce::File&, int index);

    /** True when the face maps the character to a glyph of its own. */
    bool contains (juce::juce_wchar) const noexcept;

    /** The em as a fraction of the face's height (ascender minus descender). */
    float getEmHeight() const noexcept { return emHeight; }

private:
    Ranges ranges;
    float emHeight = 1.0f;
};
