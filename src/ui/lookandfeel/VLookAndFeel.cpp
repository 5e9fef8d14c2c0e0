/*
 * Gives the program's widgets their look: it loads one shared typeface, fills a colour table and
 * draws buttons, menus, sliders, title bars, tables and file lists. The first instance built finds
 * the resource folder and loads the face into a static record; later instances reuse that record
 * and fill in just their own font and colours. JUCE then calls the drawing overrides, which take
 * colours from the table or straight from VPalette. Many of them send their text through
 * drawSingleLineText to drawFittingLayout, which cuts it to the width at hand. Font choices that
 * depend on the user's language go through languageFont, which picks between the loaded face and
 * the default one.
 */
#include "VLookAndFeel.h"

#include "document/settings/VLogger.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "ui/lookandfeel/VFallbackTypeface.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

namespace
{
/** What the first construction of any look and feel found; written once on the message thread. */
struct SharedResources
{
    // True once the search has started, whether or not it found anything, so a failed search is
    // neither repeated nor reported again by later instances.
    bool located = false;
    // The raw bytes of the face. A size of zero means that no face has been loaded, which is what
    // the constructor tests before trying a system font and before building a typeface.
    juce::MemoryBlock typefaceData;
    juce::Typeface::Ptr typeface;
    // Stays null when there is no face or when its bytes cannot be read as one.
    std::shared_ptr<const VFaceCoverage> coverage;
    /** The typeface above, drawing what it lacks from the system's faces: typefaceFont's. */
    juce::Typeface::Ptr drawnTypeface;
};

// A function-local static is built at the first call, so a look and feel constructed during static
// initialisation still finds it ready.
SharedResources& sharedResources()
{
    static SharedResources resources;
    return resources;
}

// The width at which drawFittingLayout lays text out. It is deliberately independent of the target
// area, so that the layout reports the text's own width and not one already wrapped to fit.
constexpr float fittingLayoutMaxWidth = 600.0f;

constexpr juce::uint32 accentBlue = VPalette::accent;
constexpr juce::uint32 greyText = VPalette::text;
constexpr juce::uint32 lightText = VPalette::headingText;
constexpr juce::uint32 symbolGrey = VPalette::symbol;

// Title-bar buttons
constexpr int windowButtonWidth = 21;
constexpr int windowButtonHeight = 23;
// Measured from the bar's right edge to the button's left edge: with a button 21 px wide, 5 px
// stay free on its right.
constexpr int closeButtonRightInset = 26;
constexpr int closeButtonLeftInset = 4;

// Builds a copy holding the first numChars characters. Each attribute's range is clipped to that
// length and its text appended with its own font and colour, so mixed styles survive the cut: with
// attributes over 0–5 and 5–9, a length of 6 keeps the first whole and one character of the
// second. The layout settings are copied by hand because the result starts as a new string.
juce::AttributedString truncated (const juce::AttributedString& source, int numChars)
{
    juce::AttributedString result;
    result.setJustification (source.getJustification());
    result.setWordWrap (source.getWordWrap());
    result.setReadingDirection (source.getReadingDirection());
    result.setLineSpacing (source.getLineSpacing());

    const auto& text = source.getText();
    for (int i = 0; i < source.getNumAttributes(); ++i)
    {
        const auto& attribute = source.getAttribute (i);
        const auto range = attribute.range.getIntersectionWith ({ 0, numChars });
        // Attributes that lie wholly beyond the cut have an empty intersection and add nothing.
        if (! range.isEmpty())
            result.append (text.substring (range.getStart(), range.getEnd()), attribute.font, attribute.colour);
    }
    return result;
}

/** The check mark: a stroke about 3 units wide with rounded ends in a box of about 17 by 13. */
juce::Path makeTickPath()
{
    juce::Path p;
    p.startNewSubPath (16.4f, 4.3f);
    p.lineTo (7.8f, 12.7f);
    p.quadraticTo (6.6f, 13.5f, 5.5f, 12.7f);
    p.lineTo (1.3f, 8.4f);
    p.cubicTo (0.2f, 7.3f, 2.3f, 5.2f, 3.4f, 6.3f);
    p.lineTo (6.7f, 9.6f);
    p.lineTo (14.1f, 2.3f);
    p.cubicTo (15.2f, 1.2f, 17.5f, 3.2f, 16.4f, 4.3f);
    p.closeSubPath();
    p.setUsingNonZeroWinding (true);
    return p;
}

// Fills with whatever colour the caller has set on the graphics context beforehand.
void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (p);
}
} // namespace

// Empty until a resource folder is found. getResourceFile and describeMissingResources both take
// an empty path to mean that there is no folder.
juce::String VLookAndFeel::resourceFolderPath;
VLookAndFeel* VLookAndFeel::instance = nullptr;

// The first construction does the disk work for every instance: folder, face data, coverage,
// typeface, report. Later ones skip to installing the shared typeface and the colours. Each step
// tolerates the failure of the one before, so an instance without folder or face still ends up
// with a full colour table and the default font.
VLookAndFeel::VLookAndFeel()
{
    auto& shared = sharedResources();
    if (! shared.located)
    {
        // Set before the work starts, so that a missing folder shows its message once and not for
        // each instance.
        shared.located = true;
        const auto folder = VPlatform::getResourceFolder();
        if (folder == juce::File() || ! folder.isDirectory())
        {
            VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                              juce::String (missingResourceMessage) + " " + supportAddress + ".");
        }
        else
        {
            // Has to come before the first getResourceFile call, which returns an empty file while
            // this path is empty.
            resourceFolderPath = folder.getFullPathName();
            getResourceFile (typefaceFileName).loadFileAsData (shared.typefaceData);

            // Without our face Chinese would show as boxes: any CJK font of the system does better.
            juce::File systemFont;
            // Other languages go on with the default font when the face is missing; no system font
            // is searched for them.
            if (shared.typefaceData.getSize() == 0 && isChineseLanguage())
            {
                systemFont = VPlatform::findSystemFontFile ("zh-cn", 0x4e2d);
                // If no system font was found, nothing is loaded, the data stays empty and the
                // block below is skipped.
                systemFont.loadFileAsData (shared.typefaceData);
            }
            if (shared.typefaceData.getSize() > 0)
            {
                // The framework dereferences a face FreeType cannot open: such a face counts as missing.
                shared.coverage = VFaceCoverage::ofData (shared.typefaceData.getData(), shared.typefaceData.getSize());
                // Emptying the data and leaving both typeface pointers null makes an unreadable
                // face look the same as an absent one to the code further down.
                if (shared.coverage == nullptr)
                {
                    // systemFont is set only when our own file gave no data, so its existence
                    // tells which of the two files the bad bytes came from.
                    const auto faceFile = systemFont.existsAsFile() ? systemFont : getResourceFile (typefaceFileName);
                    VLogger::log ("Font " + faceFile.getFullPathName() + " cannot be read as a font face; using the default font");
                    shared.typefaceData.reset();
                }
                else
                {
                    shared.typeface = juce::Typeface::createSystemTypefaceFor (shared.typefaceData.getData(),
                                                                              shared.typefaceData.getSize());
                    shared.drawnTypeface = new VFallbackTypeface ({ shared.typeface, shared.coverage }, {});
                }
            }
            // Comes after loading, because the report names the system font if one had to stand in
            // for the face.
            const auto report = describeMissingResources (systemFont);
            if (report.isNotEmpty())
                VLogger::log (report);
        }
        // Typefaces the framework resolved before this look and feel existed have no fallback.
        juce::Typeface::clearTypefaceCache();
    }

    // One typeface object serves every instance: the face is large and never changes.
    if (shared.drawnTypeface != nullptr)
    {
        typefaceFont = juce::Font (shared.drawnTypeface);
        // JUCE on Linux has no glyph fallback, so texts drawn in the default font need this face too.
        if (isChineseLanguage())
            setDefaultSansSerifTypeface (shared.drawnTypeface);
    }

    setUsingNativeAlertWindows (true);
    setColourTable();
}

// Only the singleton clears the shared pointer, so destroying a separately built instance does not
// disturb users of getInstance.
VLookAndFeel::~VLookAndFeel()
{
    if (instance == this)
        instance = nullptr;
}

VLookAndFeel* VLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

// Takes ownership of the singleton. A juce::DeletedAtShutdown object registers itself when
// constructed and is deleted by JUCE at shutdown, so the bare new below is not a leak: deleting
// the Deleter deletes the look and feel it owns. Nobody else may delete the object passed in.
void VLookAndFeel::deleteAtShutdown (juce::LookAndFeel* singleton)
{
    struct Deleter : juce::DeletedAtShutdown
    {
        explicit Deleter (juce::LookAndFeel* lf) : owned (lf) {}
        std::unique_ptr<juce::LookAndFeel> owned;
    };
    new Deleter (singleton);
}

juce::File VLookAndFeel::getResourceFile (const juce::String& relativePath)
{
    // Callers get an empty File here, which does not exist and loads nothing, so they can treat a
    // missing folder like a missing file.
    if (resourceFolderPath.isEmpty())
        return {};
    // The result may lie outside the resource folder, which is why describeMissingResources names
    // the directory a substitute came from.
    return VPlatform::findResourceFile (juce::File (resourceFolderPath), relativePath);
}

// Returns one line for the log, or an empty string when nothing is missing or there is no folder
// at all. A piece counts as missing when the folder itself lacks it, even if getResourceFile finds
// it elsewhere. The line then reads like "Resource folder /a lacks x, y; using x from /b"; a piece
// with no substitute, like y here, shows up only in the first list.
juce::String VLookAndFeel::describeMissingResources (const juce::File& systemFont)
{
    if (resourceFolderPath.isEmpty())
        return {};
    const juce::File folder (resourceFolderPath);
    juce::StringArray missing, substitutes;
    for (auto* piece : expectedResources)
    {
        if (folder.getChildFile (piece).exists())
            continue;
        missing.add (piece);
        const auto used = getResourceFile (piece);
        // A copy found by the resource search comes before the system font, matching the
        // constructor, which looks for a system font only when getResourceFile gave no data.
        if (used.exists())
            substitutes.add (juce::String (piece) + " from " + used.getParentDirectory().getFullPathName());
        else if (juce::String (piece) == typefaceFileName && systemFont.existsAsFile())
            substitutes.add (juce::String (piece) + " replaced by the system font " + systemFont.getFullPathName());
    }
    if (missing.isEmpty())
        return {};
    // The brackets matter: the conditional operator binds more loosely than +, so without them the
    // whole joined string would become its condition.
    return "Resource folder " + folder.getFullPathName() + " lacks " + missing.joinIntoString (", ") + "; "
           + (substitutes.isEmpty() ? juce::String ("no replacement found") : "using " + substitutes.joinIntoString (", "));
}

// Adds the loaded face as a fallback to faces JUCE resolves by itself. The base class picks the
// typeface first; it is returned as it is when there is none, when it is already our wrapped face,
// or when its coverage is unknown. Otherwise it is wrapped, with the shared face as the one to
// turn to for characters it lacks.
juce::Typeface::Ptr VLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto typeface = LookAndFeel_V3::getTypefaceForFont (font);
    const auto& shared = sharedResources();
    // The second test prevents wrapping twice: under Chinese the constructor makes the wrapped
    // face the default sans serif, so the base class can return that very object.
    if (typeface == nullptr || typeface == shared.drawnTypeface)
        return typeface;
    // Null for a face the system's font list does not hold (it then draws as the framework's own).
    auto coverage = VFaceCoverage::ofSystemFace (typeface->getName(), typeface->getStyle());
    if (coverage == nullptr)
        return typeface;
    return new VFallbackTypeface ({ typeface, std::move (coverage) }, { shared.typeface, shared.coverage });
}

// Matches on part of the code, so "zh", "zh-cn" and "zh-tw" all count. The comparison is
// case-sensitive.
bool VLookAndFeel::isChineseLanguage()
{
    return VPlatform::getUserLanguageCode().contains ("zh");
}

// The caller gives one height for each face, since equal heights need not look equal in two faces.
// languageFont (14, 16) gives the loaded face at 16 px for a Chinese user and the plain default
// font at 14 px for others. If no face was loaded, typefaceFont was not assigned by the
// constructor and just has its height changed here.
juce::Font VLookAndFeel::languageFont (float plainHeight, float typefaceHeight) const
{
    if (isChineseLanguage())
        return typefaceFont.withHeight (typefaceHeight);
    return juce::Font (plainHeight, juce::Font::plain);
}

// Puts the record back to its state before the first construction, so the next instance built
// searches again. Instances that already exist keep their font, as the typeface is
// reference-counted and lives on while a font holds it.
void VLookAndFeel::resetResourcesForTesting()
{
    auto& shared = sharedResources();
    shared.located = false;
    shared.typefaceData.reset();
    shared.typeface = nullptr;
    shared.coverage = nullptr;
    shared.drawnTypeface = nullptr;
    resourceFolderPath.clear();
}

void VLookAndFeel::setColourTable()
{
    using namespace juce;
    // The values are ARGB integers, so the shades computed with darker are turned back into
    // integers with getARGB.
    const std::pair<int, uint32> table[] = {
        { ComboBox::backgroundColourId, VPalette::fieldBackground },
        { ComboBox::outlineColourId, VPalette::fieldOutline },
        { ComboBox::buttonColourId, VPalette::comboButton },
        { ComboBox::textColourId, greyText },
        { ComboBox::arrowColourId, symbolGrey },
        { TextButton::textColourOnId, VPalette::textButtonText },
        { TextButton::textColourOffId, VPalette::textButtonText },
        { Toolbar::backgroundColourId, VPalette::panelBackground },
        { Toolbar::buttonMouseOverBackgroundColourId, Colour (VPalette::toolbarButtonHover).darker (0.2f).getARGB() },
        { Toolbar::buttonMouseDownBackgroundColourId, Colour (VPalette::toolbarButtonHover).darker (0.5f).getARGB() },
        { Toolbar::separatorColourId, VPalette::toolbarSeparator },
        { TextEditor::backgroundColourId, VPalette::fieldBackground },
        { TextEditor::focusedOutlineColourId, VPalette::fieldFocusOutline },
        { TextEditor::outlineColourId, VPalette::fieldOutline },
        { TextEditor::textColourId, greyText },
        { TextEditor::highlightedTextColourId, VPalette::fieldSelectedText },
        { TextEditor::highlightColourId, greyText },
        { CaretComponent::caretColourId, accentBlue },
        { PopupMenu::backgroundColourId, VPalette::raisedBackground },
        { PopupMenu::textColourId, Colours::white.darker (0.15f).getARGB() },
        { PopupMenu::highlightedBackgroundColourId, accentBlue },
        { PopupMenu::highlightedTextColourId, VPalette::selectedText },
        { PopupMenu::headerTextColourId, VPalette::menuHeaderText },
        { ToggleButton::textColourId, greyText },
        { TooltipWindow::backgroundColourId, VPalette::raisedBackground },
        { TooltipWindow::outlineColourId, VPalette::fieldOutline },
        { TooltipWindow::textColourId, greyText },
        { AlertWindow::backgroundColourId, VPalette::raisedBackground },
        { AlertWindow::textColourId, greyText },
        { FileSearchPathListComponent::backgroundColourId, VPalette::fieldBackground },
        { ListBox::backgroundColourId, VPalette::fieldBackground },
        { TableHeaderComponent::backgroundColourId, VPalette::raisedBackground },
        { TableHeaderComponent::outlineColourId, VPalette::tableHeaderOutline },
        { TableHeaderComponent::textColourId, lightText },
        { ListBox::textColourId, greyText },
        { ProgressBar::backgroundColourId, VPalette::fieldBackground },
        { ProgressBar::foregroundColourId, accentBlue },
        // A file browser copies these onto its path box and file name box (JUCE's are white).
        { FileBrowserComponent::currentPathBoxBackgroundColourId, VPalette::fieldBackground },
        { FileBrowserComponent::currentPathBoxTextColourId, greyText },
        { FileBrowserComponent::currentPathBoxArrowColourId, symbolGrey },
        { FileBrowserComponent::filenameBoxBackgroundColourId, VPalette::fieldBackground },
        { FileBrowserComponent::filenameBoxTextColourId, greyText },
        // The chooser window: JUCE draws its title and file names black.
        { FileChooserDialogBox::titleTextColourId, lightText },
        { FileChooserDialogBox::backgroundColourId, VPalette::raisedBackground },
        { DirectoryContentsDisplayComponent::textColourId, greyText },
        { DirectoryContentsDisplayComponent::highlightColourId, accentBlue },
        { DirectoryContentsDisplayComponent::highlightedTextColourId, VPalette::selectedText },
    };
    // These are the look and feel's defaults: a component that sets the same colour id on itself
    // still wins when the drawing code asks it with findColour.
    for (const auto& [id, argb] : table)
        setColour (id, Colour (argb));

    // JUCE's light default behind white button text is unreadable (alert buttons among others):
    // plain text buttons are raised surfaces, blue when on.
    setColour (TextButton::buttonColourId, Colour (VPalette::textButton));
    setColour (TextButton::buttonOnColourId, Colour (accentBlue));
}

// Meant to be multiplied into a colour's own alpha: text at 0.8 becomes 0.4 when disabled. A
// component inside a disabled parent also counts as disabled.
float VLookAndFeel::enabledAlpha (const juce::Component& component)
{
    return component.isEnabled() ? 1.0f : 0.5f;
}

// The slider's value as a fraction of its length, including any skew the slider has. A range of 0
// to 200 without skew turns the value 50 into 0.25. Non-finite results become 0, so the drawing
// code below never computes coordinates from NaN. The background and the thumb both use this
// function, which keeps them at the same place.
float VLookAndFeel::sliderProportion (juce::Slider& slider)
{
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());
    return std::isfinite (p) ? juce::jlimit (0.0f, 1.0f, p) : 0.0f;
}

//==============================================================================
void VLookAndFeel::drawSingleLineText (juce::Graphics& g, const juce::String& text, juce::Colour colour,
                                       const juce::Font& font, juce::Rectangle<float> area,
                                       juce::Justification justification)
{
    // Font and colour travel inside the attributed string, so the caller need not set either on
    // the graphics context.
    juce::AttributedString s;
    s.setLineSpacing (0.0f);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setJustification (justification);
    s.append (text, font, colour);
    drawFittingLayout (g, s, area);
}

// Lays the text out at a generous constant width, compares its real width with the area and
// shortens it until it fits. Laying it out at the area's width instead would wrap the text onto
// more lines, and the comparison would no longer show that it is too long. The justification
// stored in the text then places it inside the area.
void VLookAndFeel::drawFittingLayout (juce::Graphics& g, const juce::AttributedString& text,
                                      juce::Rectangle<float> area)
{
    juce::TextLayout layout;
    layout.createLayout (text, fittingLayoutMaxWidth, area.getHeight());

    auto length = text.getText().length();
    if (layout.getWidth() > area.getWidth() && length > 1)
    {
        // Cut from the end one character at a time, keeping at least one.
        while (layout.getWidth() > area.getWidth() && length > 1)
        {
            --length;
            // The cut is made from the original text each time, so the attributes stay right. The
            // loop stops at one character even if that is wider than the area, so a very narrow
            // field still shows something.
            layout.createLayout (truncated (text, length), fittingLayoutMaxWidth, area.getHeight());
        }
    }
    layout.draw (g, area);
}

//==============================================================================
juce::Path VLookAndFeel::getTickShape (float height)
{
    // The outline is built once; each call transforms its own copy, so the shared one stays as it
    // was.
    static const juce::Path tick = makeTickPath();
    auto p = tick;
    // Proportions are kept, and the mark is wider than it is tall, so its width is what reaches
    // the limit: for a height of 17 it comes out about 17 wide and 13 high.
    p.applyTransform (p.getTransformToScaleToFit (0.0f, 0.0f, height, height, true));
    return p;
}

void VLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                         const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    // Dimming comes first, so the hover and press shades below are laid over the dimmed colour.
    auto colour = backgroundColour.withMultipliedAlpha (enabledAlpha (button));
    // Title-bar buttons are recognised by the name createDocumentWindowButton gives them. Their
    // background is transparent, and contrasting would lay a visible tint over it, so they are
    // left out here and from the focus outline below.
    if (button.getName() != windowButtonName)
    {
        // Pressing takes priority over hovering. A button that is on gets a stronger shift, 0.3
        // and 0.2 instead of 0.2 and 0.1.
        const auto on = button.getToggleState();
        if (isDown)
            colour = colour.contrasting (on ? 0.3f : 0.2f);
        else if (isHighlighted)
            colour = colour.contrasting (on ? 0.2f : 0.1f);
    }
    g.setColour (colour);
    g.fillRect (button.getLocalBounds());
    if (button.getName() != windowButtonName)
        drawFocusOutline (g, button, button.getLocalBounds().toFloat());
}

void VLookAndFeel::drawFocusOutline (juce::Graphics& g, juce::Component& component, juce::Rectangle<float> area, bool round)
{
    // Focus held by a child component does not count here, so a container is not outlined on
    // behalf of its contents.
    if (! component.hasKeyboardFocus (false) || ! component.isEnabled())
        return;
    constexpr float thickness = 2.0f;
    g.setColour (juce::Colour (focusOutlineColour));
    // An ellipse's stroke straddles its line, so moving the line in by half the thickness keeps
    // the outer edge inside the area, where the component's clipping would otherwise cut it.
    const auto inside = area.reduced (thickness * 0.5f);
    if (round)
        g.drawEllipse (inside, thickness);
    else
        g.drawRect (inside, thickness);
}

juce::Font VLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return languageFont (14.0f, 16.0f);
}

void VLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId)
                            .withMultipliedAlpha (enabledAlpha (button));
    const auto h = (float) button.getHeight();
    // The box is 4 px taller than the font and its centre lies at 0.48 h + 1. For a 30 px button
    // and a 14 px font it runs from 6.4 to 24.4, with its centre at 15.4. The spare height leaves
    // room for the layout, and the full button width is available before text is cut.
    const juce::Rectangle<float> area (0.0f, h * 0.48f - font.getHeight() * 0.5f - 1.0f,
                                       (float) button.getWidth(), font.getHeight() + 4.0f);
    drawSingleLineText (g, button.getButtonText(), colour, font, area, juce::Justification::centred);
}

void VLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    constexpr float boxSize = 15.4f;
    // The box spans x from 4 to 19.4, which leaves a small gap before the text at 23.
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - boxSize) / 2.0f, boxSize, boxSize,
                 button.getToggleState(), button.isEnabled(), isHighlighted, isDown);

    auto colour = button.findColour (juce::ToggleButton::textColourId);
    if (! button.isEnabled())
    {
        g.setOpacity (0.5f);
        colour = colour.darker (0.4f);
    }
    const auto font = languageFont (14.0f, 17.0f);
    // Starting at 23 with 25 px taken off the width leaves 2 px free at the right edge.
    drawSingleLineText (g, button.getButtonText(), colour, font,
                        { 23.0f, 0.0f, (float) button.getWidth() - 25.0f, (float) button.getHeight() },
                        juce::Justification::centredLeft);
    g.setOpacity (1.0f);
    drawFocusOutline (g, button, button.getLocalBounds().toFloat());
}

// Draws a round mark whose size follows w alone; the height and the state flags other than ticked
// are ignored, and the enabled state is read from the component. For a width of 15.4 the well is
// 12.3 px across, the ring 5.5 and the dot 4.9.
void VLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float,
                                bool ticked, bool, bool, bool)
{
    const auto disabled = ! component.isEnabled();
    const juce::Rectangle<float> square (x, y, w, w);
    const auto box = square.withSizeKeepingCentre (w * 0.8f, w * 0.8f);

    auto well = juce::Colour (VPalette::wellBackground);
    g.setColour (disabled ? well.darker (0.2f) : well);
    g.fillEllipse (box);

    if (ticked)
    {
        auto ring = juce::Colour (VPalette::tickBoxRing);
        g.setColour (disabled ? ring.darker (0.2f) : ring);
        // The dot is painted over this disc, so only a thin rim of it stays visible.
        g.fillEllipse (box.withSizeKeepingCentre (box.getWidth() * 0.45f, box.getHeight() * 0.45f));
        g.setColour (juce::Colour (accentBlue));
        g.fillEllipse (box.withSizeKeepingCentre (box.getWidth() * 0.4f, box.getHeight() * 0.4f));
    }
}

//==============================================================================
void VLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                       const juce::String& filename, juce::Image* icon,
                                       const juce::String& fileSizeDescription,
                                       const juce::String& fileTimeDescription, bool isDirectory,
                                       bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    // JUCE's list interface is not itself a Component, hence the cast. If it fails, colours come
    // from this look and feel instead of from the list.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const auto colourOf = [&] (int id)
    { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    const juce::Rectangle<float> iconArea (2.0f, 2.0f, 28.0f, (float) height - 4.0f);
    // A file's own icon comes first, then the default folder or document image. Either is only
    // ever reduced, so a small icon keeps its size and is centred in its column. If the default
    // image is null the column stays empty.
    if (icon != nullptr && icon->isValid())
    {
        g.drawImageWithin (*icon, 2, 2, 28, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }
    else if (auto* d = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
    {
        d->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }

    const auto colour = isItemSelected ? juce::Colours::white
                                       : colourOf (juce::DirectoryContentsDisplayComponent::textColourId);
    const auto textHeight = (float) height * 0.65f;
    const auto w = (float) width;
    const auto h = (float) height;

    // Folders and narrow lists show just the name, which then gets the whole row right of the
    // icon.
    if (width > 450 && ! isDirectory)
    {
        // The size and date columns are as wide as their longest texts ("1023.9 KB"), so
        // neither is cut; the name takes what is left.
        const juce::Font measure (textHeight);
        const auto sizeWidth = juce::jmax (w * 0.1f, std::ceil (measure.getStringWidthFloat ("1023.9 MB")) + 8.0f);
        const auto timeWidth = juce::jmax (w * 0.2f, std::ceil (measure.getStringWidthFloat (fileTimeDescription)) + 8.0f);
        // Columns are laid out from the right, with 8 px after each. In a 600 px row with columns
        // at their minimum shares of 60 and 120, the date starts at 600 − 8 − 120 = 472, the size
        // at 472 − 8 − 60 = 404, and the name keeps 404 − 32 = 372 px.
        const auto d = w - 8.0f - timeWidth;
        const auto s = d - 8.0f - sizeWidth;
        drawAttributedText (g, filename, colour, textHeight, { 32.0f, 0.0f, s - 32.0f, h },
                            juce::Justification::centredLeft, false);
        drawAttributedText (g, fileSizeDescription, colour, textHeight, { s, 0.0f, sizeWidth, h },
                            juce::Justification::centredRight, false);
        drawAttributedText (g, fileTimeDescription, colour, textHeight, { d, 0.0f, timeWidth, h },
                            juce::Justification::centredRight, false);
    }
    else
    {
        drawAttributedText (g, filename, colour, textHeight, { 32.0f, 0.0f, w - 32.0f, h },
                            juce::Justification::centredLeft, false);
    }
}

juce::Button* VLookAndFeel::createFileBrowserGoUpButton()
{
    // The raw pointer passes ownership to the file browser that asked for the button.
    return createIconOrTextButton ("back").release();
}

void VLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                               juce::DirectoryContentsDisplayComponent* list,
                                               juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                               juce::TextEditor* nameBox, juce::Button* upButton)
{
    // The file name row of a chooser, below the list; the file browser panel's box is read-only
    // and stays hidden.
    constexpr int nameRowHeight = 26, nameRowGap = 8, nameLabelWidth = 50;
    // The 36 px are the margins of 18 on either side. In a browser 436 px wide w is 400: the path
    // box runs from 18 to 386, the up button from 392 to 418, and the list from 18 to the right
    // edge at 436.
    auto w = browser.getWidth() - 36;
    const bool hasNameRow = nameBox != nullptr && ! nameBox->isReadOnly();
    // With a name row, 26 + 8 = 34 px are taken off the bottom. The row starts 8 px below the list
    // and ends exactly at the browser's lower edge.
    const auto h = browser.getHeight() - (hasNameRow ? nameRowHeight + nameRowGap : 0);
    if (hasNameRow)
        nameBox->setBounds (18 + nameLabelWidth, h + nameRowGap, w + 18 - nameLabelWidth, nameRowHeight);

    if (preview != nullptr)
    {
        preview->setBounds (w - w / 3 + 18, 0, w / 3, h);
        w -= w / 3 + 4;
    }
    if (pathBox != nullptr)
        pathBox->setBounds (18, 18, w - 32, 26);
    if (upButton != nullptr)
        upButton->setBounds (w - 8, 18, 26, 26);
    // A dynamic_cast of a null pointer gives null, so a missing list needs no test of its own.
    if (auto* listComponent = dynamic_cast<juce::Component*> (list))
        listComponent->setBounds (18, fileListTop, w + 18, h - fileListTop);
}

void VLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                             juce::Colour, bool isOpen, bool)
{
    // cx is the left edge, not the centre. The triangle has the same size whatever the area: 10
    // wide and 6 high pointing down when open, 6 wide and 10 high pointing right when closed.
    const auto cx = area.getX();
    const auto cy = area.getCentreY();
    g.setColour (juce::Colour (symbolGrey));
    if (isOpen)
        fillTriangle (g, cx + 5.0f, cy + 3.0f, cx + 10.0f, cy - 3.0f, cx, cy - 3.0f);
    else
        fillTriangle (g, cx, cy + 5.0f, cx, cy - 5.0f, cx + 6.0f, cy);
}

void VLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                 const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    // A small round badge in the icon column instead of a large symbol behind the text.
    constexpr int iconColumnWidth = 80;
    // Stays 0 for an alert without an icon, so its text uses the full area.
    int iconSpace = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        constexpr float badge = 34.0f;
        // The badge is centred in its column, (80 − 34) / 2 = 23 px from the left of the text
        // area.
        const juce::Rectangle<float> circle ((float) textArea.getX() + ((float) iconColumnWidth - badge) / 2.0f,
                                             (float) textArea.getY() + 4.0f, badge, badge);
        const auto warning = type == juce::MessageBoxIconType::WarningIcon;
        g.setColour (juce::Colour (warning ? VPalette::warning : accentBlue));
        g.fillEllipse (circle);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (24.0f, juce::Font::bold));
        // Types other than warning and question get the "i" of an information badge.
        g.drawText (warning ? "!" : (type == juce::MessageBoxIconType::QuestionIcon ? "?" : "i"),
                    circle, juce::Justification::centred, false);
        iconSpace = iconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (alert.getLocalBounds(), 1);
}

juce::Font VLookAndFeel::getAlertWindowTitleFont()
{
    // Derived from the message font, so a change to that font carries over to the title: 1.2 times
    // its height and never bold.
    auto font = getAlertWindowMessageFont();
    return font.withHeight (font.getHeight() * 1.2f).withStyle (juce::Font::plain);
}

//==============================================================================
void VLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    g.fillAll (background);
    // The border is a lighter shade of the background at low opacity, so it follows any change of
    // the menu colour.
    g.setColour (background.brighter (0.4f).withAlpha (0.22f));
    g.drawRect (0, 0, width, height, 1);
}

void VLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                      bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                      const juce::String& text, const juce::String& shortcutKeyText,
                                      const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        g.setColour (findColour (juce::PopupMenu::textColourId).darker (0.4f));
        g.fillRect (area.getX(), area.getY() + area.getHeight() / 2, area.getWidth(), 1);
        return;
    }

    // The order of the next steps sets the priority: a highlight replaces even a colour given for
    // the item, and the inactive state comes last, so it dims whichever colour was chosen.
    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    if (! isActive)
    {
        g.setOpacity (0.3f);
        colour = colour.withAlpha (0.3f);
    }
    g.setColour (colour);

    auto font = getPopupMenuFont();
    // Keeps the text inside low rows: an item 13 px high allows a font of at most 10 px.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // Taking the icon column off r also moves the start of the text, and the column is reserved
    // even without icon or tick, so all items line up. A 24 px item leaves r 22 px high and the
    // column 18 px wide.
    const auto iconArea = r.removeFromLeft (juce::roundToInt ((float) r.getHeight() * 0.8f))
                              .toFloat().translated (0.0f, 1.0f);

    if (icon != nullptr)
    {
        // An icon takes the place of the tick, so a ticked item that has an icon shows the icon
        // alone.
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // A sixth comes off each side, so the tick fills at most two thirds of the column in each
        // direction.
        const auto target = iconArea.reduced (iconArea.getWidth() / 6.0f, iconArea.getHeight() / 6.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (target, true));
    }

    if (hasSubMenu)
    {
        // The arrow is scaled from the font's ascent, so it shrinks along with text in low rows.
        const auto a = font.getAscent() * 0.6f;
        const auto x = (float) r.getRight() - a - iconArea.getWidth() + 4.0f;
        const auto cy = (float) r.getCentreY();
        fillTriangle (g, x, cy - a * 0.5f, x, cy + a * 0.5f, x + a * 0.6f, cy);
    }

    // Comes after the arrow, whose position is measured from the untrimmed right edge. From here
    // on, the text and the shortcut both end left of the arrow's strip.
    r.removeFromRight ((int) iconArea.getWidth());
    drawSingleLineText (g, text, colour, font, r.toFloat(), juce::Justification::centredLeft);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (colour);
        g.setFont (juce::Font (font.getHeight(), juce::Font::plain));
        // Shares its rectangle with the item text, one aligned left and the other right.
        // getIdealPopupMenuItemSize adds the width of a typical shortcut to keep them apart.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, false);
    }
}

juce::Font VLookAndFeel::getPopupMenuFont()
{
    return languageFont (15.0f, 17.0f);
}

void VLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight)
{
    constexpr int minimumWidth = 180;
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 1;
    }
    else
    {
        auto font = getPopupMenuFont();
        // The same 1.4 ratio serves both ways. Without a standard height, a 15 px font gives a 21
        // px item; with a standard height of 14, the font is held to 10 px. drawPopupMenuItem caps
        // its font at height / 1.3, which is larger, so a font that fits here is drawn without
        // further shrinking.
        if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.4f)
            font.setHeight ((float) standardMenuItemHeight / 1.4f);
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.4f);
        // Two item heights stand for the icon column on the left and the arrow strip on the right;
        // the sample shortcut reserves room for the key text.
        idealWidth = font.getStringWidth (text) + idealHeight * 2 + font.getStringWidth ("ctrl + F10");
    }
    // Applies to separators as well, so the minimum width holds for any menu.
    idealWidth = juce::jmax (idealWidth, minimumWidth);
}

void VLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    const auto colour = findColour (juce::PopupMenu::backgroundColourId);
    g.setGradientFill (juce::ColourGradient::vertical (colour, 0.0f, colour.darker (0.08f), (float) height));
    g.fillRect (0, 0, width, height);
}

juce::Font VLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    // The loaded face is used only when translated strings are in place too; a Chinese user whose
    // menus have no translation gets the default font.
    if (isChineseLanguage() && juce::LocalisedStrings::getCurrentMappings() != nullptr)
        return typefaceFont.withHeight (17.0f);
    return juce::Font (16.0f, juce::Font::plain);
}

void VLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                    const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                    juce::MenuBarComponent& bar)
{
    auto colour = juce::Colour (lightText);
    // A disabled bar is handled first, so its items are dimmed and do not light up under the
    // mouse.
    if (! bar.isEnabled())
    {
        colour = findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f);
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (findColour (juce::PopupMenu::highlightedBackgroundColourId));
    }
    drawSingleLineText (g, itemText, colour, getMenuBarFont (bar, itemIndex, itemText),
                        { 0.0f, 0.0f, (float) width, (float) height }, juce::Justification::centred);
}

//==============================================================================
void VLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                 juce::ComboBox& box)
{
    // The button rectangle JUCE passes is ignored. The arrow sits in an 18 px strip at the right
    // edge, the same strip that positionComboBoxText keeps free of text: in a box 100 px wide it
    // spans x from 82 to 92.
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    drawFocusOutline (g, box, juce::Rectangle<int> (width, height).toFloat());

    const auto x0 = (float) box.getWidth() - 18.0f;
    const auto cy = (float) box.getHeight() / 2.0f;
    g.setColour (box.isEnabled() ? box.findColour (juce::ComboBox::arrowColourId)
                                 : juce::Colour (VPalette::disabledSymbol));
    fillTriangle (g, x0 + 5.0f, cy + 3.0f, x0 + 10.0f, cy - 3.0f, x0, cy - 3.0f);
}

juce::Font VLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return languageFont (14.0f, 16.0f);
}

// Places the text label left of the arrow strip, with different margins for compact and for wide
// boxes. A box of 120 by 24 has a ratio of 5 and counts as wide, so its label is at x 7, y 2 and
// is 95 by 19. One of 60 by 24 has a ratio of 2.5 and counts as nearly square, so its label is at
// x 7, y 6 and is 35 by 12.
void VLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    constexpr float squareRatio = 3.145f;
    const auto w = (float) box.getWidth();
    const auto h = (float) box.getHeight();
    // Testing the height first avoids dividing by zero for a box that has no size yet.
    const auto nearlySquare = h > 0.0f && w / h <= squareRatio;

    const auto y = h * (nearlySquare ? 0.25f : 0.1f);
    const auto height = h * (nearlySquare ? 0.5f : 0.8f);
    // The limit keeps the label's width from going negative in a very narrow box.
    const auto x = juce::jmin (w - 18.0f, w * (nearlySquare ? 0.122f : 0.056f));
    label.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt ((w - 18.0f) - x),
                     juce::roundToInt (height));

    const auto font = getComboBoxFont (box);
    if (label.getFont() != font)
        label.setFont (font);
    label.setJustificationType (juce::Justification::centredLeft);
}

//==============================================================================
void VLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A read-only field that takes the focus (to select and copy its text) is outlined too.
    if (editor.isEnabled() && editor.hasKeyboardFocus (true))
    {
        // The outline lies inside the field's bounds. A field that is disabled or lacks the focus
        // gets the base class's outline instead.
        g.setColour (juce::Colour (focusOutlineColour));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        LookAndFeel_V3::drawTextEditorOutline (g, width, height, editor);
    }
}

juce::Font VLookAndFeel::getLabelFont (juce::Label&)
{
    // The starting font for VKnobLabelLookAndFeel::drawLabel. The drawLabel below uses the label's
    // own font instead.
    return juce::Font (11.0f);
}

void VLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto alpha = enabledAlpha (label);

    // While editing, the text is left to the editor, so only the outline is drawn, and a disabled
    // label gets no more than its background.
    if (label.isBeingEdited())
    {
        if (! label.isEnabled())
            return;
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else
    {
        auto colour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha);
        if (! label.isEnabled())
            colour = colour.darker (0.3f);
        const auto text = label.getText();
        // Shrinking comes before drawSingleLineText, so a long text gets smaller first and loses
        // characters only if it is still too wide.
        const auto font = shrunkToFit (label.getFont(), text, label.getWidth());
        drawSingleLineText (g, text, colour, font, label.getLocalBounds().toFloat(), label.getJustificationType());
        // Set after the text, which is drawn in its own colour, so that the rectangle below uses
        // the outline colour on both paths.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    g.drawRect (label.getLocalBounds(), 1);
}

//==============================================================================
juce::Slider::SliderLayout VLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Knobs with a value box below get a layout of their own; other sliders take the base layout,
    // with linear ones shortened where the thumb would meet the edge.
    const auto style = slider.getSliderStyle();
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    if (style == juce::Slider::RotaryVerticalDrag && slider.getTextBoxPosition() == juce::Slider::TextBoxBelow)
    {
        juce::Slider::SliderLayout layout;
        // For a slider of 60 by 75 the value box starts at y 62 and is 13 px high, and the knob is
        // a 60 px square at the top.
        const auto t = (int) ((float) h * 0.8267f);
        // The diameter defaults to the full width and is held between 1 and that width. A stored
        // value of 40 in a slider 60 px wide puts the knob at x 10, with its value box at y 44.
        const int d = juce::jlimit (1, juce::jmax (1, w), (int) slider.getProperties().getWithDefault (knobDiameterProperty, w));
        layout.sliderBounds = { (w - d) / 2, 0, d, d };
        layout.textBoxBounds = { 0, t, w, juce::jmax (0, h - t) };
        // A narrowed knob has its value box right below it, so the two read as one.
        if (slider.getProperties().contains (knobDiameterProperty))
            layout.textBoxBounds = { 0, d + 4, w, juce::jlimit (0, 18, h - d - 4) };
        return layout;
    }

    auto layout = LookAndFeel_V2::getSliderLayout (slider);
    auto& b = layout.sliderBounds;
    // The track starts at least half its thickness from the top. With a width of 20 and a y of 4,
    // 6 px come off both ends, which keeps the track centred. The thumb's radius is a quarter of
    // the width, so it stays whole at either end.
    if (style == juce::Slider::LinearVertical && (float) b.getY() < (float) b.getWidth() * 0.5f)
    {
        const auto d = (int) std::ceil ((float) b.getWidth() * 0.5f - (float) b.getY());
        b = b.withTrimmedTop (d).withTrimmedBottom (d);
    }
    else if (style == juce::Slider::LinearHorizontal && (float) b.getX() < (float) b.getHeight() * 0.5f)
    {
        const auto d = (int) std::ceil ((float) b.getHeight() * 0.5f - (float) b.getX());
        b = b.withTrimmedLeft (d).withTrimmedRight (d);
    }
    return layout;
}

void VLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                     juce::Slider& slider)
{
    // The base method calls the background and thumb overrides below, so the focus outline has to
    // follow it to lie on top.
    LookAndFeel_V3::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawFocusOutline (g, slider, slider.getLocalBounds().toFloat());
}

void VLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int xi, int yi, int wi, int hi, float, float, float,
                                               const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Slider styles other than the two plain linear ones get no track here.
    const auto vertical = style == juce::Slider::LinearVertical;
    if (! vertical && style != juce::Slider::LinearHorizontal)
        return;

    const auto x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;
    // The position arguments are ignored in favour of the slider's current value, as in
    // drawLinearSliderThumb.
    const auto p = sliderProportion (slider);
    const auto blue = juce::Colour (accentBlue);
    const auto tickGrey = juce::Colour (VPalette::sliderTicks);

    if ((bool) slider.getProperties().getWithDefault (scaleMarksProperty, false))
    {
        for (int i = 0; i <= 10; ++i)
        {
            // Ten intervals of five steps each: j 0 is a long mark and 1 to 4 are short ones. The
            // last long mark has none after it, which makes 51 marks in all.
            for (int j = 0; j <= (i == 10 ? 0 : 4); ++j)
            {
                if (vertical)
                {
                    const auto a = y + (float) i * h / 10.0f + (float) j * h / 50.0f;
                    // Vertical sliders fill from the bottom, so a mark's own proportion is
                    // measured from there: on a track 100 px high the mark at y + 30 stands for
                    // 0.7 and turns blue once p reaches 0.7.
                    g.setColour (p >= (y + h - a) / h ? blue : tickGrey);
                    if (j == 0)
                        g.fillRect ((int) x, (int) a, (int) w, 1);
                    else
                        g.fillRect ((int) (x + w / 5.0f), (int) a, (int) (w - 2.0f * w / 5.0f), 1);
                }
                else
                {
                    const auto a = x + (float) i * w / 10.0f + (float) j * w / 50.0f;
                    g.setColour (p >= (a - x) / w ? blue : tickGrey);
                    if (j == 0)
                        g.fillRect ((int) a, (int) y, 1, (int) h);
                    else
                        g.fillRect ((int) a, (int) (y + h / 5.0f), 1, (int) (h - 2.0f * h / 5.0f));
                }
            }
        }
    }

    // The track comes after the marks and covers their middle.
    const auto dark = juce::Colour (VPalette::sliderTrack);
    if (vertical)
    {
        const auto tw = 0.1724f * w;
        const auto left = x + w / 2.0f - tw / 2.0f;
        // The point where the two colours meet. The dark part lies above it and the blue part
        // below, and as the two do not overlap each pixel shows one colour.
        const auto v = y + h - h * p;
        g.setColour (dark);
        g.fillRect (juce::Rectangle<float> (left, y, tw, v - y));
        g.setColour (blue);
        g.fillRect (juce::Rectangle<float> (left, v, tw, y + h - v));
    }
    else
    {
        const auto th = 0.1724f * h;
        const auto top = y + h / 2.0f - th / 2.0f;
        // Horizontal sliders fill from the left, so blue runs up to this point and dark from it
        // on.
        const auto v = x + w * p;
        g.setColour (dark);
        g.fillRect (juce::Rectangle<float> (v, top, x + w - v, th));
        g.setColour (blue);
        g.fillRect (juce::Rectangle<float> (x, top, v - x, th));
    }
}

void VLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int xi, int yi, int wi, int hi, float, float, float,
                                          const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;
    const auto p = sliderProportion (slider);
    juce::Point<float> centre;
    float diameter = 0.0f;

    // The centre uses the same formula as the track's colour change, so the thumb always sits on
    // it. Its diameter is half the slider's thickness: 20 px on one 40 px across.
    if (style == juce::Slider::LinearVertical)
    {
        centre = { x + w / 2.0f, y + h - h * p };
        diameter = 0.5f * w;
    }
    else if (style == juce::Slider::LinearHorizontal)
    {
        centre = { x + w * p, y + h / 2.0f };
        diameter = 0.5f * h;
    }
    else
    {
        return;
    }

    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    const auto inner = 0.1935f * diameter;
    g.setColour (juce::Colour (VPalette::sliderThumbCentre));
    g.fillEllipse (juce::Rectangle<float> (inner, inner).withCentre (centre));
}

void VLookAndFeel::drawRotarySlider (juce::Graphics& g, int xi, int yi, int wi, int hi, float sliderPos,
                                     float startAngle, float endAngle, juce::Slider& slider)
{
    const auto disabled = ! slider.isEnabled();
    // Keeps the angle within the arc, and a non-finite position is drawn as the minimum.
    const auto pos = std::isfinite (sliderPos) ? juce::jlimit (0.0f, 1.0f, sliderPos) : 0.0f;
    // Whole-number division rounds an odd width down: 61 gives a radius of 30, so the arc never
    // reaches past the box.
    const auto r = (float) (wi / 2);
    const auto x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;
    const auto angle = juce::jmin (endAngle, startAngle + pos * (endAngle - startAngle));

    // The discs fill the component's box from its origin, whatever x and y are; a knob narrower
    // than its component (knobDiameterProperty) has them where its arc is.
    const bool narrowed = slider.getProperties().contains (knobDiameterProperty);
    const juce::Rectangle<float> box (narrowed ? x : 0.0f, narrowed ? y : 0.0f, w, h);
    // The thickness of the rim. The arc's inner proportion of 0.8462 is 1 − 0.1538, so the value
    // arc covers just this rim. A radius of 30 makes it about 4.6 px.
    const auto t = 0.1538f * r;
    auto outer = juce::Colour (VPalette::knobRim);
    g.setColour (disabled ? outer.darker (0.4f) : outer);
    g.fillEllipse (box);
    g.setColour (juce::Colour (VPalette::knobGap));
    // Each disc is painted over the last: the rim, then the gap one thickness in, then the face
    // two thicknesses in.
    g.fillEllipse (box.reduced (t));
    auto face = juce::Colour (VPalette::knobFace);
    g.setColour (disabled ? face.darker (0.2f) : face);
    g.fillEllipse (box.reduced (2.0f * t));

    const auto cx = x + w / 2.0f;
    const auto cy = y + h / 2.0f;
    const juce::Rectangle<float> square (cx - r, cy - r, 2.0f * r, 2.0f * r);
    constexpr float innerProportion = 0.8462f;

    juce::Path rest;
    // Fills the part of the circle the value cannot reach. Taking a full turn off the end angle
    // makes the segment run forwards into the start: an arc from 1.2π to 2.8π leaves 0.8π to 1.2π,
    // which is at the bottom because angles run clockwise from the top.
    rest.addPieSegment (square, endAngle - juce::MathConstants<float>::twoPi, startAngle, innerProportion);
    g.setColour (juce::Colour (VPalette::knobRest));
    g.fillPath (rest);

    auto blue = juce::Colour (accentBlue);
    if (disabled)
        blue = blue.darker (0.6f);
    g.setColour (blue);
    // At the minimum there is no arc to draw, and the pointer alone shows the position.
    if (angle > startAngle)
    {
        juce::Path value;
        value.addPieSegment (square, startAngle, angle, innerProportion);
        g.fillPath (value);
    }

    juce::Path pointer;
    // Built around the origin pointing straight up, from 0.45 to 0.71 of the radius, then turned
    // by the angle and moved to the centre. The order counts: moving first would swing it round
    // the component's corner.
    pointer.addRectangle (-1.0f, -0.71f * r, 2.0f, (0.71f - 0.45f) * r);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
    drawFocusOutline (g, slider, box, true);
}

//==============================================================================
void VLookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool) {}

void VLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                               int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                               bool drawTitleTextOnLeft)
{
    // Nothing can be drawn in a bar without width or height.
    if (w * h == 0)
        return;

    const auto active = window.isActiveWindow();
    const auto background = window.getBackgroundColour();
    g.fillAll (active ? background : background.contrasting (0.05f));

    const juce::Font font (15.0f, juce::Font::plain);
    const auto textWidth = font.getStringWidth (window.getName());
    int iconWidth = 0;
    // The icon is scaled to 15 px high with 4 px of spacing, so one of 32 by 32 takes 19 px. The
    // height test above prevents a division by zero.
    if (icon != nullptr && icon->getHeight() > 0)
        iconWidth = icon->getWidth() * 15 / icon->getHeight() + 4;

    auto titleWidth = juce::jmin (titleSpaceW, textWidth + iconWidth);
    // The title is centred in the whole bar where the free space allows it, then pushed left if it
    // would run into what lies beyond. In a 400 px bar a title 100 px wide goes to x 150; if the
    // free space runs only from 10 to 210, it moves back to 110.
    auto titleX = drawTitleTextOnLeft || titleSpaceX >= (w - titleWidth) / 2 ? titleSpaceX : (w - titleWidth) / 2;
    if (titleX + titleWidth > titleSpaceX + titleSpaceW)
        titleX = titleSpaceX + titleSpaceW - titleWidth;

    if (icon != nullptr && iconWidth > 0)
    {
        g.setOpacity (active ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, titleX, (h - 15) / 2, iconWidth, 15, juce::RectanglePlacement::centred, false);
        g.setOpacity (1.0f);
        // What remains of the width belongs to the text, and drawSingleLineText cuts a window name
        // that does not fit it.
        titleX += iconWidth;
        titleWidth -= iconWidth;
    }

    // A colour set on the window or on this look and feel wins; otherwise one is derived from the
    // background, with less contrast while the window is inactive.
    const auto colour = window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId)
                            ? window.findColour (juce::DocumentWindow::textColourId)
                            : background.contrasting (active ? 0.7f : 0.4f);
    drawSingleLineText (g, window.getName(), colour, font,
                        juce::Rectangle<int> (titleX, 0, titleWidth, h).toFloat(), juce::Justification::centredLeft);
}

juce::Button* VLookAndFeel::createDocumentWindowButton (int buttonType)
{
    const char* name = nullptr;
    const char* symbol = nullptr; // a word does not fit a title-bar button
    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:    name = "close";    symbol = "\xc3\x97"; break;     // multiplication sign
        case juce::DocumentWindow::minimiseButton: name = "minimize"; symbol = "\xe2\x80\x93"; break; // en dash
        case juce::DocumentWindow::maximiseButton: name = "maximize"; symbol = "\xe2\x96\xa1"; break; // white square
        // An unknown type returns before any button is created.
        default: return nullptr;
    }

    auto button = createIconOrTextButton (name);
    // This cast succeeds only when the icon images were missing and a text button was made in
    // their place.
    if (auto* text = dynamic_cast<juce::TextButton*> (button.get()))
        text->setButtonText (juce::String::fromUTF8 (symbol));
    // Replaces the name given at creation with the marker that drawButtonBackground looks for.
    button->setName (windowButtonName);
    if (auto* drawable = dynamic_cast<juce::DrawableButton*> (button.get()))
        drawable->setEdgeIndent (0);
    // With both states transparent, the title bar shows through behind the symbol.
    button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    return button.release();
}

void VLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                  int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                  juce::Button* maximiseButton, juce::Button* closeButton,
                                                  bool positionTitleBarButtonsOnLeft)
{
    const auto y = titleBarY + (titleBarH - windowButtonHeight) / 2;
    // Advances x only for buttons that exist, so a window without, say, a maximise button shows no
    // gap.
    auto place = [y] (juce::Button* b, int& x, int step)
    {
        if (b == nullptr)
            return;
        b->setBounds (x, y, windowButtonWidth, windowButtonHeight);
        x += step;
    };

    if (positionTitleBarButtonsOnLeft)
    {
        // Close comes first on either side, so it is always the outermost button. On the left the
        // buttons start at 4, 25 and 46 px from the bar's edge.
        auto x = titleBarX + closeButtonLeftInset;
        place (closeButton, x, windowButtonWidth);
        place (minimiseButton, x, windowButtonWidth);
        place (maximiseButton, x, windowButtonWidth);
    }
    else
    {
        // In a bar 400 px wide starting at 0, close is at 374, maximise at 353 and minimise at
        // 332.
        auto x = titleBarX + titleBarW - closeButtonRightInset;
        place (closeButton, x, -windowButtonWidth);
        place (maximiseButton, x, -windowButtonWidth);
        place (minimiseButton, x, -windowButtonWidth);
    }
}

void VLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    LookAndFeel_V2::drawTooltip (g, text, width, height);
}

int VLookAndFeel::getTabButtonBestWidth (juce::TabBarButton&, int)
{
    return 110;
}

void VLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea();
    const auto tabColour = button.getTabBackgroundColour();
    // Tabs at the back share one palette colour, whatever background they were given.
    g.setColour (button.isFrontTab() ? tabColour : juce::Colour (VPalette::backTab));
    g.fillRect (area);

    const auto colourId = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                              : juce::TabbedButtonBar::tabTextColourId;
    // The text colour comes from the tab bar if set there, then from this look and feel, and
    // otherwise from the contrast with the tab's own colour, fainter when idle and faintest when
    // disabled.
    auto& bar = button.getTabbedButtonBar();
    juce::Colour colour;
    if (bar.isColourSpecified (colourId))
        colour = bar.findColour (colourId);
    else if (isColourSpecified (colourId))
        colour = findColour (colourId);
    else
        colour = tabColour.contrasting (1.0f).withMultipliedAlpha (
            ! button.isEnabled() ? 0.3f : (isMouseOver || isMouseDown ? 1.0f : 0.8f));

    drawAttributedText (g, button.getButtonText().trim(), colour, 14.0f, button.getTextArea().toFloat(),
                        juce::Justification::centred, false);
}

void VLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                          const juce::String& columnName, int, int width, int height,
                                          bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // Pressed takes priority over hovered. In the idle state nothing is filled and the header's
    // own background shows.
    if (isMouseDown)
        g.fillAll (juce::Colour (VPalette::tableHeaderDown));
    else if (isMouseOver)
        g.fillAll (juce::Colour (VPalette::tableHeaderHover));

    auto area = juce::Rectangle<int> (4, 0, width - 8, height).toFloat();
    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        juce::Path triangle;
        // With y growing downwards, the negative tip points up for a forward sort and the positive
        // one down for a backward sort.
        triangle.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        // Cutting the strip off area also shortens the space for the column name, so the two never
        // overlap. A header 24 px high gives a 12 px strip and a triangle 8 px wide.
        const auto strip = area.removeFromRight ((float) height / 2.0f).reduced (2.0f);
        g.setColour (juce::Colour (VPalette::sortArrow));
        g.fillPath (triangle, triangle.getTransformToScaleToFit (strip, true));
    }
    // Light on the header's dark background (the colour table's), which LookAndFeel_V3 fills.
    drawAttributedText (g, columnName, header.findColour (juce::TableHeaderComponent::textColourId),
                        (float) height * 0.5f, area, juce::Justification::centredLeft, true);
}

void VLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                    double progress, const juce::String& textToShow)
{
    g.fillAll (bar.findColour (juce::ProgressBar::backgroundColourId));

    // One pixel stays free on each side, and the lower limit covers a bar narrower than that.
    const auto full = (float) juce::jmax (0, width - 2);
    // Indeterminate (negative) and finished progress draw a full bar; NaN draws an empty one.
    auto barWidth = full;
    // Has to be asked first: comparisons with NaN are false, so it would otherwise fall through to
    // the full bar. Ordinary progress scales the full width, so 0.25 in a bar 202 px wide fills 50
    // px.
    if (std::isnan (progress))
        barWidth = 0.0f;
    else if (progress >= 0.0 && progress < 1.0)
        barWidth = juce::jlimit (0.0f, full, full * (float) progress);
    g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
    g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, barWidth, (float) height - 2.0f));

    if (textToShow.isNotEmpty())
    {
        // Drawn last, so the text lies over both the filled and the empty part.
        g.setColour (juce::Colours::white);
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
