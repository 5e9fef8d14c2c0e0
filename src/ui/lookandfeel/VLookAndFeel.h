#pragma once

#include "platform/VPlatform.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look and feel: LookAndFeel_V3 with a dark, flat colour scheme, the program's own
    drawing of most controls and a Simplified Chinese typeface from the resource folder, which also
    draws the characters any other font lacks.

    The first construction in a process locates the resource folder and reads the typeface; later
    constructions (of this class or any variant) reuse what it found and read no file. Start-up
    makes the singleton the desktop's default look and feel before any window is built. Drawing
    reads only the component and this object and takes no lock, so painting never waits for the
    audio thread. */
class VLookAndFeel : public juce::LookAndFeel_V3
{
public:
    VLookAndFeel();
    ~VLookAndFeel() override;

    /** The singleton, created on first use on the message thread and deleted at shut-down. */
    static VLookAndFeel* getInstance();

    //==============================================================================
    /** The resource folder's full path; empty before the first construction and when no folder
        was found. */
    static juce::String resourceFolderPath;

    /** A file below the resource folder; when the folder lacks it, the same file in the first
        installed resource folder that has it. An invalid File when there is no resource folder. */
    static juce::File getResourceFile (const juce::String& relativePath);

    static constexpr const char* typefaceFileName = "SourceHanSansCN-Regular.otf";
    /** The maker's logo, which the editor shows while no file is open. */
    static constexpr const char* logoFileName = "Quellmoor Logo.png";
    /** The files and folders a complete resource folder holds; the build writes all but the
        translation table. */
    static constexpr const char* expectedResources[] = { typefaceFileName, "localizedString_cn.txt", "icons", "256.png",
                                                         logoFileName, "LibLicense.txt" };

    /** One line naming what the resource folder lacks and what stands in for each piece (an
        installed folder, or the system font given); empty when nothing is missing. */
    static juce::String describeMissingResources (const juce::File& systemFont);

    /** Text of the alert (titled with the maker's name) shown once per process when there is no
        resource folder. */
    static constexpr const char* missingResourceMessage =
        "Resource folder cannot be located. This is abnormal. Please try reinstalling or contact us at";
    static constexpr const char* supportAddress = "support@quellmoor.example";

    /** True when the user's language is Chinese; fonts then come from the loaded typeface. */
    static bool isChineseLanguage();

    /** The plain default font at plainHeight, or typefaceFont at typefaceHeight in Chinese. */
    juce::Font languageFont (float plainHeight, float typefaceHeight) const;

    /** The loaded typeface's font (drawing what the face lacks from the system's faces), or the
        default font when no typeface could be read: a face FreeType cannot open counts as none. */
    juce::Font typefaceFont;

    /** The typeface the framework draws the font with, made to draw each character its face lacks
        from our face, else from the system face fontconfig names for it, so that file names and
        tags in CJK, kana, Hangul, Greek, Hebrew or Arabic never show as missing-glyph boxes
        (VFallbackTypeface). */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Forgets the located folder and typeface so a test can start a fresh process state. */
    static void resetResourcesForTesting();

    //==============================================================================
    /** One line of text in one colour and font, cut at its end (no ellipsis) to fit the area. */
    static void drawSingleLineText (juce::Graphics&, const juce::String& text, juce::Colour,
                                    const juce::Font&, juce::Rectangle<float> area, juce::Justification);

    /** Lays the string out at most 600 wide and drops characters from its end until it fits the
        area's width or one character is left; then draws it into the area. */
    static void drawFittingLayout (juce::Graphics&, const juce::AttributedString&, juce::Rectangle<float> area);

    /** The outline around the control that holds the keyboard focus. */
    static constexpr juce::uint32 focusOutlineColour = VPalette::focusOutline;
    /** Draws the focus outline just inside the area when the component holds the keyboard focus
        itself; the button, toggle, combo box, slider and text field drawing all call it. */
    static void drawFocusOutline (juce::Graphics&, juce::Component&, juce::Rectangle<float> area, bool round = false);

    /** Name given to title-bar buttons; drawButtonBackground leaves their colour untouched. */
    static constexpr const char* windowButtonName = "WindowButton";

    /** Component property a slider sets to true to have its linear track drawn with a scale. */
    static constexpr const char* scaleMarksProperty = "scaleMarks";

    /** Component property (an int) a rotary knob with its value below sets to draw the knob
        that wide, centred, while the value box keeps the knob component's whole width. */
    static constexpr const char* knobDiameterProperty = "knobDiameter";

    /** Component property a number slider sets to true to show its name before the value. */
    static constexpr const char* showNameProperty = "showName";

    //==============================================================================
    juce::Path getTickShape (float height) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    juce::Button* createFileBrowserGoUpButton() override;
    /** Where a file browser's list starts, below its path box. */
    static constexpr int fileListTop = 54;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

protected:
    /** Sets instance to a new look and feel when it is null; the new one is deleted at shut-down
        (DeletedAtShutdown::deleteAll). Only the singletons are: a look and feel that a window or a
        test owns is never deleted a second time by JUCE. */
    template <typename LookAndFeelType>
    static LookAndFeelType* getOrCreateSingleton (LookAndFeelType*& instance)
    {
        if (instance == nullptr)
        {
            instance = new LookAndFeelType();
            deleteAtShutdown (instance);
        }
        return instance;
    }

    /** 0.5 when the component or one of its parents is disabled, else 1. */
    static float enabledAlpha (const juce::Component&);

    /** The proportion of a slider's current value along its length, NaN read as 0. */
    static float sliderProportion (juce::Slider&);

private:
    static void deleteAtShutdown (juce::LookAndFeel*);

    static VLookAndFeel* instance;
    void setColourTable();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLookAndFeel)
};
