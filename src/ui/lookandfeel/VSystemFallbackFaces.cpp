#include "VSystemFallbackFaces.h"

#include "platform/VPlatform.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
struct Known
{
    std::mutex lock;
    std::unordered_map<juce::juce_wchar, int> faceOfCharacter;
    std::map<std::pair<juce::String, juce::String>, int> faceOfName;
    std::vector<VFallbackTypeface::Face> faces;
};

Known& known()
{
    static Known k;
    return k;
}

/** The face's number, made on first use; -1 when the framework cannot draw it or it lacks the character. */
int findFace (Known& k, juce::juce_wchar c)
{
    const auto found = VPlatform::findFontFaceFor (c);
    if (! found.file.existsAsFile())
        return -1;
    const auto name = VFaceCoverage::namesOf (found.file, found.index);
    if (name.first.isEmpty())
        return -1;
    if (const auto made = k.faceOfName.find (name); made != k.faceOfName.end())
        return made->second >= 0 && k.faces[(size_t) made->second].coverage->contains (c) ? made->second : -1;

    // The face the framework picks for the names, which is the one fontconfig named unless two
    // files share them.
    auto coverage = VFaceCoverage::ofSystemFace (name.first, name.second);
    juce::Typeface::Ptr typeface;
    if (coverage != nullptr)
        typeface = juce::Typeface::createSystemTypefaceFor (juce::Font (name.first, name.second, 12.0f));
    int number = -1;
    if (typeface != nullptr && typeface->getName() == name.first)
    {
        number = (int) k.faces.size();
        k.faces.push_back ({ typeface, std::move (coverage) });
    }
    k.faceOfName[name] = number;
    return number >= 0 && k.faces[(size_t) number].coverage->contains (c) ? number : -1;
}
} // namespace

int VSystemFallbackFaces::faceFor (juce::juce_wchar c)
{
    // Control characters (line ends, tabs) keep the advance the font's own face gives them.
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return -1;
    auto& k = known();
    const std::lock_guard<std::mutex> guard (k.lock);
    if (const auto found = k.faceOfCharacter.find (c); found != k.faceOfCharacter.end())
        return found->second;
    return k.faceOfCharacter[c] = findFace (k, c);
}

VFallbackTypeface::Face VSystemFallbackFaces::face (int number)
{
    auto& k = known();
    const std::lock_guard<std::mutex> guard (k.lock);
    return number >= 0 && number < (int) k.faces.size() ? k.faces[(size_t) number] : VFallbackTypeface::Face {};
}
