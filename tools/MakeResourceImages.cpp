// Writes the program's own images into a resource folder: the button icons as plain-path SVG
// (icons/<name>_normal.svg, _hover.svg, _pressed.svg), the application icon "256.png", the maker's
// logo under both of its file names and the two about-panel button images. All art is drawn here.
//
//   klangorn_make_images <resource folder>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using Points = std::vector<juce::Point<float>>;

// Formats with at most two decimals to keep the paths short: 2.50 becomes "2.5" and 10.00 becomes
// "10". Zeros are trimmed before the point, and the point stops that trimming, so the zero of the
// 10 survives.
juce::String number (float v)
{
    return juce::String (v, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Moves to the first point, draws lines to the others and closes the outline; the play triangle
// gives "M8 5.5 L18.5 12 L8 18.5 Z ". The trailing space lets callers join several outlines with a
// plain +.
juce::String polygon (const Points& points)
{
    juce::String d;
    for (size_t i = 0; i < points.size(); ++i)
        d << (i == 0 ? "M" : "L") << number (points[i].x) << " " << number (points[i].y) << " ";
    return d + "Z ";
}

// The corners run clockwise on screen. Outlines that turn the same way stay filled where they
// overlap under the nonzero rule.
juce::String rect (float x, float y, float w, float h)
{
    return polygon ({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } });
}

/** A rounded rectangle from four lines and four quarter arcs approximated by cubics. */
juce::String roundedRect (float x, float y, float w, float h, float r)
{
    // The usual handle length, as a share of the radius, for drawing a quarter circle with one
    // cubic curve. A radius of 6 gives handles of about 3.31.
    constexpr float k = 0.5523f;
    const auto c = r * k;
    // Starts at the left end of the top edge and goes clockwise. The radius must not exceed half
    // the width or height, or the straight edges would run backwards.
    juce::String d;
    d << "M" << number (x + r) << " " << number (y) << " "
      << "L" << number (x + w - r) << " " << number (y) << " "
      << "C" << number (x + w - r + c) << " " << number (y) << " " << number (x + w) << " " << number (y + r - c)
      << " " << number (x + w) << " " << number (y + r) << " "
      << "L" << number (x + w) << " " << number (y + h - r) << " "
      << "C" << number (x + w) << " " << number (y + h - r + c) << " " << number (x + w - r + c) << " "
      << number (y + h) << " " << number (x + w - r) << " " << number (y + h) << " "
      << "L" << number (x + r) << " " << number (y + h) << " "
      << "C" << number (x + r - c) << " " << number (y + h) << " " << number (x) << " " << number (y + h - r + c)
      << " " << number (x) << " " << number (y + h - r) << " "
      << "L" << number (x) << " " << number (y + r) << " "
      << "C" << number (x) << " " << number (y + r - c) << " " << number (x + r - c) << " " << number (y) << " "
      << number (x + r) << " " << number (y) << " Z ";
    return d;
}

// A square whose corner radius is half its side, so the four straight edges shrink to nothing and
// only the arcs remain.
juce::String circle (float cx, float cy, float r)
{
    return roundedRect (cx - r, cy - r, 2.0f * r, 2.0f * r, r);
}

/** A bar of the given thickness from one point to another. */
juce::String bar (juce::Point<float> a, juce::Point<float> b, float thickness)
{
    // The two points must differ, since their distance is the divisor.
    const auto dir = (b - a) / a.getDistanceFrom (b);
    // The direction turned by a right angle and scaled to half the thickness. For the first stroke
    // of "close", 2.2 thick and diagonal, it is about (-0.78, 0.78).
    const juce::Point<float> n (-dir.y * thickness * 0.5f, dir.x * thickness * 0.5f);
    return polygon ({ a + n, b + n, b - n, a - n });
}

// One icon before colouring; writeIcons turns it into three files that differ only in their fill
// colour.
struct Icon
{
    const char* name;
    // Closed outlines joined into one string, in coordinates from 3 to 21 to match the viewBox in
    // writeIcons.
    juce::String path;
    bool on = false;    // drawn in the accent colours
    bool holes = false; // inner outlines cut holes (even-odd); otherwise overlaps stay filled
};

std::vector<Icon> icons()
{
    // Two nested outlines that leave a ring 1.6 wide under the even-odd rule. A knob added inside
    // is the third outline around its own area, so it is filled again. Its centre at x 8 or 16
    // lies 5 from the left or right end.
    const auto switchBody = roundedRect (3.0f, 7.0f, 18.0f, 10.0f, 5.0f) + roundedRect (4.6f, 8.6f, 14.8f, 6.8f, 3.4f);
    // Icons with the last flag set rely on nesting: in "maximize" the inner rectangle becomes a
    // hole with a thicker bar above it. The others may overlap freely, as in "saveAs", where the
    // shaft reaches 0.5 into the arrow head without leaving a gap.
    return {
        { "close", bar ({ 7, 7 }, { 17, 17 }, 2.2f) + bar ({ 17, 7 }, { 7, 17 }, 2.2f) },
        { "minimize", rect (7.0f, 15.0f, 10.0f, 2.0f) },
        { "maximize", rect (7.0f, 7.0f, 10.0f, 10.0f) + rect (8.8f, 9.6f, 6.4f, 5.6f), false, true },
        { "back", polygon ({ { 12, 5 }, { 18, 11.5f }, { 13.2f, 11.5f }, { 13.2f, 19 }, { 10.8f, 19 },
                             { 10.8f, 11.5f }, { 6, 11.5f } }) },
        { "play", polygon ({ { 8, 5.5f }, { 18.5f, 12 }, { 8, 18.5f } }) },
        { "stop", rect (7.0f, 7.0f, 10.0f, 10.0f) },
        { "loop", roundedRect (4.0f, 7.0f, 16.0f, 11.0f, 3.0f) + roundedRect (5.8f, 8.8f, 12.4f, 7.4f, 1.6f)
                      + polygon ({ { 12.5f, 4.5f }, { 16.5f, 8 }, { 12.5f, 11.5f } }), false, true },
        { "rec", circle (12.0f, 12.0f, 6.0f) },
        { "prev", rect (6.0f, 6.0f, 2.2f, 12.0f) + polygon ({ { 18, 6 }, { 18, 18 }, { 9, 12 } }) },
        { "next", polygon ({ { 6, 6 }, { 15, 12 }, { 6, 18 } }) + rect (15.8f, 6.0f, 2.2f, 12.0f) },
        { "switch", switchBody + circle (8.0f, 12.0f, 2.6f), false, true },
        { "switchOn", switchBody + circle (16.0f, 12.0f, 2.6f), true, true },
        { "remove", rect (6.0f, 6.2f, 12.0f, 1.8f) + rect (10.0f, 4.2f, 4.0f, 2.0f)
                        + polygon ({ { 7, 9 }, { 17, 9 }, { 16, 19.5f }, { 8, 19.5f } })
                        + rect (9.6f, 11.0f, 1.4f, 6.5f) + rect (13.0f, 11.0f, 1.4f, 6.5f), false, true },
        { "saveAs", rect (10.9f, 4.0f, 2.2f, 7.5f) + polygon ({ { 7.5f, 11 }, { 16.5f, 11 }, { 12, 15.5f } })
                        + polygon ({ { 5, 14 }, { 7, 14 }, { 7, 18 }, { 17, 18 }, { 17, 14 }, { 19, 14 },
                                     { 19, 20 }, { 5, 20 } }) },
    };
}

bool writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    // Writes UTF-8 without a byte order mark and with plain line feeds, so the files are the same
    // on each platform.
    return file.replaceWithText (text, false, false, "\n");
}

// Writes 14 icons in 3 states, 42 files. The first failure ends it and leaves the files already
// written in place.
bool writeIcons (const juce::File& folder)
{
    struct State { const char* suffix; const char* colour; const char* onColour; };
    const State states[] = { { "_normal", "#9a9ca1", "#1993a9" },
                             { "_hover", "#dddddd", "#3cb4ca" },
                             { "_pressed", "#1993a9", "#0d6674" } };
    for (const auto& icon : icons())
        for (const auto& state : states)
        {
            juce::String svg;
            // The viewBox starts at 3 and is as large as the image, so one path unit is one pixel
            // and the 3 unit margin of the coordinates is dropped.
            svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"18\" height=\"18\" viewBox=\"3 3 18 18\">\n"
                << "  <path fill=\"" << (icon.on ? state.onColour : state.colour) << "\" fill-rule=\"" << (icon.holes ? "evenodd" : "nonzero") << "\" d=\""
                << icon.path.trim() << "\"/>\n</svg>\n";
            if (! writeText (folder.getChildFile ("icons").getChildFile (juce::String (icon.name) + state.suffix + ".svg"), svg))
                return false;
        }
    return true;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A JUCE file stream opens an existing file at its end, so without this a second run would
    // append the new picture to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

/** A stylised waveform: mirrored bars of a decaying tone. */
void drawWaveMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    constexpr int bars = 11;
    // Each bar fills 60 percent of its step, with 20 percent left free on either side.
    const auto step = area.getWidth() / (float) bars;
    g.setColour (colour);
    for (int i = 0; i < bars; ++i)
    {
        const auto t = (float) i / (float) (bars - 1);
        // Rises from 0.25 at the first bar to 1 at the middle one and falls back again.
        const auto envelope = 0.25f + 0.75f * std::sin (juce::MathConstants<float>::pi * t);
        const auto wobble = 0.65f + 0.35f * std::abs (std::sin ((float) i * 1.7f));
        // Both factors are at most 1, so no bar leaves the area. In the application icon, 124
        // high, the first bar is about 20 high and the middle one about 115.
        const auto h = area.getHeight() * envelope * wobble;
        g.fillRoundedRectangle (area.getX() + (float) i * step + step * 0.2f, area.getCentreY() - h * 0.5f,
                                step * 0.6f, h, step * 0.3f);
    }
}

juce::Image makeAppIcon()
{
    // The image starts out cleared, so the corners outside the rounded tile stay transparent.
    juce::Image image (juce::Image::ARGB, 256, 256, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> tile (8.0f, 8.0f, 240.0f, 240.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff33363a), tile.getY(),
                                                       juce::Colour (0xff1e2023), tile.getBottom()));
    g.fillRoundedRectangle (tile, 44.0f);
    g.setColour (juce::Colour (0xff3e4354));
    // Inset by half of the 3 pixel stroke, which keeps the border inside the tile's edge.
    g.drawRoundedRectangle (tile.reduced (1.5f), 43.0f, 3.0f);
    drawWaveMark (g, tile.reduced (36.0f, 58.0f), juce::Colour (0xff1993a9));
    g.setColour (juce::Colour (0xfff5df18));
    // Drawn last to lie over the bars; it spans y 44 to 212 and so stands out 22 above and below
    // the wave area.
    g.fillRect (juce::Rectangle<float> (150.0f, 44.0f, 5.0f, 168.0f));
    return image;
}

juce::Image makeLogo()
{
    juce::Image image (juce::Image::ARGB, 520, 200, true);
    juce::Graphics g (image);
    drawWaveMark (g, { 12.0f, 40.0f, 120.0f, 120.0f }, juce::Colour (0xff1993a9));
    g.setColour (juce::Colour (0xffdddddd));
    g.setFont (juce::Font (68.0f, juce::Font::bold));
    // Keeps the name on one line and lets the text be squeezed to 70 percent of its width if the
    // available font runs wide.
    g.drawFittedText ("Quellmoor", juce::Rectangle<int> (148, 40, 364, 120), juce::Justification::centredLeft, 1, 0.7f);
    return image;
}

/** A round badge with a simple mark: a speech bubble or a circle of dots. */
juce::Image makeBadge (juce::Colour colour, bool bubble)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillEllipse (2.0f, 2.0f, 96.0f, 96.0f);
    g.setColour (juce::Colours::white);
    if (bubble)
    {
        g.fillRoundedRectangle (24.0f, 28.0f, 52.0f, 34.0f, 10.0f);
        juce::Path tail;
        // The tail starts at y 58, 4 above the bubble's lower edge at 62, so the two shapes join
        // without a seam.
        tail.addTriangle (34.0f, 58.0f, 48.0f, 58.0f, 32.0f, 74.0f);
        g.fillPath (tail);
    }
    else
    {
        for (int i = 0; i < 6; ++i)
        {
            // Six dots, 60 degrees apart on a circle of radius 24. Subtracting 7, half a dot,
            // turns a centre into the corner that fillEllipse expects: the first dot is centred at
            // (74, 50) and starts at (67, 43).
            const auto a = (float) i * juce::MathConstants<float>::twoPi / 6.0f;
            g.fillEllipse (50.0f + 24.0f * std::cos (a) - 7.0f, 50.0f + 24.0f * std::sin (a) - 7.0f, 14.0f, 14.0f);
        }
        g.fillEllipse (41.0f, 41.0f, 18.0f, 18.0f);
    }
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <resource folder>\n", argv[0]);
        return 2;
    }

    // Declared before the images so that JUCE's GUI side is still up while they are drawn and
    // released.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const auto logo = makeLogo();
    // The chain stops at the first file that cannot be written, so later ones are not attempted. A
    // folder that could not be created shows up here as a failed write.
    const bool ok = writeIcons (folder)
                    && writePng (makeAppIcon(), folder.getChildFile ("256.png"))
                    && writePng (logo, folder.getChildFile ("Quellmoor Logo.png"))
                    && writePng (logo, folder.getChildFile ("quellmoor_logo.png"))
                    && writePng (makeBadge (juce::Colour (0xff1993a9), true), folder.getChildFile ("FB-f-Logo__blue_100.png"))
                    && writePng (makeBadge (juce::Colour (0xffc8643c), false), folder.getChildFile ("weibo_logo.png"));
    if (! ok)
    {
        std::fprintf (stderr, "cannot write the images into %s\n", folder.getFullPathName().toRawUTF8());
        // Exit code 1 means a failed write, as opposed to 2 for a wrong number of arguments.
        return 1;
    }
    return 0;
}
