/*
 * Opens font faces with FreeType just long enough to read their character map, metrics or names. A
 * system face is searched for among the platform's candidates and the outcome kept in a locked
 * map, while font data in memory is read anew on each call. Both ways end in coverageOf(), which
 * copies what it needs, so the result does not depend on the face staying open.
 */
#include "VFaceCoverage.h"

#include "platform/VPlatform.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
/** A FreeType face, open while the object lives; face is null when it could not be opened. */
struct FreeTypeFace
{
    template <typename Open>
    explicit FreeTypeFace (Open&& open)
    {
        // Without a library the opener is not called. A failed open sets the face to null again,
        // so the destructor never frees a face that was not opened.
        if (FT_Init_FreeType (&library) != 0)
            library = nullptr;
        else if (open (library, face) != 0)
            face = nullptr;
    }

    ~FreeTypeFace()
    {
        // The face belongs to the library and has to be closed before it.
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FreeTypeFace)
};

std::shared_ptr<const VFaceCoverage> coverageOf (FT_Face face)
{
    // The check for character maps also makes charmaps[0] below valid when the face has no Unicode
    // map.
    if (face == nullptr || face->num_charmaps <= 0)
        return nullptr;

    // The character map the framework's typeface selects.
    if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0)
        FT_Set_Charmap (face, face->charmaps[0]);

    VFaceCoverage::Ranges ranges;
    FT_UInt glyph = 0;
    // FreeType walks the codes in ascending order and sets the glyph to 0 at the end, or at once
    // for an empty map.
    for (auto code = FT_Get_First_Char (face, &glyph); glyph != 0; code = FT_Get_Next_Char (face, code, &glyph))
    {
        const auto c = (juce::juce_wchar) code;
        // Consecutive codes extend the last range: 65, 66, 67, 97 become [65, 67] and [97, 97].
        // The ascending walk keeps the ranges sorted and disjoint, as contains() needs.
        if (! ranges.empty() && ranges.back().second + 1 == c)
            ranges.back().second = c;
        else
            ranges.emplace_back (c, c);
    }
    // The descender is normally negative, so subtracting it adds its depth: 900 - (-300) = 1200,
    // and 1000 units per em give 0.833. Unusable metrics fall back to 1.
    const auto height = (float) (face->ascender - face->descender);
    const auto emHeight = height > 0.0f && face->units_per_EM > 0 ? (float) face->units_per_EM / height : 1.0f;
    return std::make_shared<const VFaceCoverage> (std::move (ranges), emHeight);
}

std::shared_ptr<const VFaceCoverage> readSystemFace (const juce::String& family, const juce::String& style)
{
    for (const auto& candidate : VPlatform::findFontFaces (family))
    {
        FreeTypeFace face ([&candidate] (FT_Library library, FT_Face& opened)
        {
            return FT_New_Face (library, candidate.file.getFullPathName().toRawUTF8(), candidate.index, &opened);
        });
        if (face.face != nullptr && face.face->family_name != nullptr && face.face->style_name != nullptr
            && juce::String::fromUTF8 (face.face->family_name) == family
            && juce::String::fromUTF8 (face.face->style_name).equalsIgnoreCase (style))
            return coverageOf (face.face);
    }
    return nullptr;
}
} // namespace

VFaceCoverage::VFaceCoverage (Ranges mappedCharacters, float em)
    : ranges (std::move (mappedCharacters)), emHeight (em)
{
}

std::shared_ptr<const VFaceCoverage> VFaceCoverage::ofSystemFace (const juce::String& family, const juce::String& style)
{
    // Typefaces are made on any thread that measures text.
    static std::mutex lock;
    static std::map<std::pair<juce::String, juce::String>, std::shared_ptr<const VFaceCoverage>> known;

    // The lock is held while the face is read, so two threads asking for the same face do not both
    // read it.
    const std::lock_guard<std::mutex> guard (lock);
    const auto key = std::make_pair (family, style);
    if (const auto found = known.find (key); found != known.end())
        return found->second;
    // A null result is stored as well, so a missing face is not searched for again.
    return known[key] = readSystemFace (family, style);
}

std::shared_ptr<const VFaceCoverage> VFaceCoverage::ofData (const void* data, size_t size)
{
    FreeTypeFace face ([data, size] (FT_Library library, FT_Face& opened)
    {
        // FreeType does not copy the data, which must stay valid until the face closes at the end
        // of this call.
        return FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &opened);
    });
    return coverageOf (face.face);
}

std::pair<juce::String, juce::String> VFaceCoverage::namesOf (const juce::File& file, int index)
{
    FreeTypeFace face ([&file, index] (FT_Library library, FT_Face& opened)
    {
        return FT_New_Face (library, file.getFullPathName().toRawUTF8(), index, &opened);
    });
    if (face.face == nullptr || face.face->family_name == nullptr || face.face->style_name == nullptr)
        return {};
    return { juce::String::fromUTF8 (face.face->family_name), juce::String::fromUTF8 (face.face->style_name) };
}

bool VFaceCoverage::contains (juce::juce_wchar c) const noexcept
{
    // The first range that ends at or after c.
    const auto range = std::lower_bound (ranges.begin(), ranges.end(), c,
                                         [] (const auto& r, juce::juce_wchar value) { return r.second < value; });
    // With [65, 90] and [97, 122], the character 95 finds the second range, which starts after it,
    // so the answer is false.
    return range != ranges.end() && range->first <= c;
}
