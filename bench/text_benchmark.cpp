// Names drawn as the Files panel draws a row (drawAttributedText at the row's size and font), over
// 1000 names: Latin names in the framework's own typeface (no fallback), then Latin names and
// names in Chinese, kana and Hangul in the typeface the look and feel gives (the fallback face
// draws what the font's face lacks). Prints microseconds per row for the first pass over the
// names (glyphs loaded) and the median of later passes; fails when a later pass costs 0.5 ms a
// row or more (30 rows, a full panel, in a 60 fps frame).
//   klangorn_bench_text_benchmark
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int numNames = 1000;
constexpr int laterPasses = 5;
constexpr int rowWidth = 300, rowHeight = 24;
constexpr float rowFontHeight = 14.0f;
constexpr double budgetMicroseconds = 500.0;

double nowMicroseconds()
{
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** numNames names of the form "<word> <number> <word>.wav", the words' characters taken in turn
    from the ranges, so the names use many different characters as real file lists do. */
juce::StringArray makeNames (std::initializer_list<juce::Range<juce::juce_wchar>> ranges)
{
    juce::StringArray names;
    juce::juce_wchar step = 0;
    const auto word = [&] (int length)
    {
        juce::String w;
        for (int i = 0; i < length; ++i, ++step)
        {
            const auto& range = *(ranges.begin() + (int) (step % (juce::juce_wchar) ranges.size()));
            w += juce::String::charToString (range.getStart() + (step * 7919) % (juce::juce_wchar) range.getLength());
        }
        return w;
    };
    for (int i = 0; i < numNames; ++i)
        names.add (word (4) + " " + juce::String (i + 1).paddedLeft ('0', 4) + " " + word (3) + ".wav");
    return names;
}

/** Microseconds per row: the first pass, and the median of the later ones. */
std::pair<double, double> timeRows (const juce::StringArray& names)
{
    juce::Image row (juce::Image::ARGB, rowWidth, rowHeight, true);
    std::vector<double> passes;
    for (int pass = 0; pass <= laterPasses; ++pass)
    {
        const double start = nowMicroseconds();
        for (const auto& name : names)
        {
            juce::Graphics g (row);
            drawAttributedText (g, name, juce::Colours::white, rowFontHeight,
                                juce::Rectangle<float> (4.0f, 0.0f, (float) rowWidth - 8.0f, (float) rowHeight),
                                juce::Justification::centredLeft, false);
        }
        passes.push_back ((nowMicroseconds() - start) / (double) names.size());
    }
    const double first = passes.front();
    passes.erase (passes.begin());
    std::nth_element (passes.begin(), passes.begin() + (long) passes.size() / 2, passes.end());
    return { first, passes[passes.size() / 2] };
}

int run()
{
    const auto latin = makeNames ({ { 'a', 'z' + 1 }, { 'A', 'Z' + 1 } });
    const auto otherScripts = makeNames ({ { 0x4e00, 0x9fa6 },     // CJK ideographs
                                           { 0x3041, 0x3097 },     // hiragana
                                           { 0x30a1, 0x30fb },     // katakana
                                           { 0xac00, 0xd7a4 } });  // Hangul syllables
    struct Case
    {
        const char* name;
        const juce::StringArray& names;
        bool programsLookAndFeel;
    };
    const Case cases[] = { { "Latin, framework typeface", latin, false },
                           { "Latin, fallback typeface", latin, true },
                           { "CJK, kana and Hangul, fallback typeface", otherScripts, true } };

    VLookAndFeel lookAndFeel;
    bool ok = true;
    std::printf ("%-42s %14s %14s\n", "names (1000 rows)", "first us/row", "later us/row");
    for (const auto& c : cases)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (c.programsLookAndFeel ? &lookAndFeel : nullptr);
        juce::Typeface::clearTypefaceCache();
        const auto [first, later] = timeRows (c.names);
        std::printf ("%-42s %14.1f %14.1f\n", c.name, first, later);
        ok = ok && later < budgetMicroseconds;
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    if (! ok)
        std::printf ("FAILED: a later pass costs %.0f us a row or more\n", budgetMicroseconds);
    return ok ? 0 : 1;
}
} // namespace

int main()
{
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = run();
    }
    return result;
}
