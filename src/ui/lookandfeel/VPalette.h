#pragma once

#include <juce_core/juce_core.h>

/** Every colour of the interface (ARGB), named by what it paints. Views, controls and the look and
    feel take their colours from here. Two names share a value where two roles happen to look alike,
    so that one can change without the other.

    Two drawings keep their colour tables beside their code, because the colours are what the drawing
    says: the peak meter's gradient stops (VPeakMeterStrip.cpp) and the multi-band compressor's one
    colour per crossover (VMultiBandCompressorView.h). */
namespace VPalette
{
// Surfaces, from the window frame inwards
inline constexpr juce::uint32 windowBackground = 0xff1e2022;    // title bars, windows behind their panel
inline constexpr juce::uint32 panelBackground = 0xff33363a;     // views, dialogs, toolbars, front tabs
inline constexpr juce::uint32 backTab = 0xff25282a;             // tabs behind the front one, the tab bar
inline constexpr juce::uint32 raisedBackground = 0xff2d2f33;    // pop-up menus, tooltips, alerts, table headers
inline constexpr juce::uint32 fieldBackground = 0xff232527;     // text fields, combo boxes, lists, progress bars
inline constexpr juce::uint32 editorBackground = 0xff232527;    // waveform, spectrogram and rulers
inline constexpr juce::uint32 wellBackground = 0xff272a2c;      // knob and box wells, pads, value boxes, meters
inline constexpr juce::uint32 plotBackground = 0xff1e2023;      // graphs and scopes
inline constexpr juce::uint32 aboutBackground = 0xff393734;
inline constexpr juce::uint32 dimOverlay = 0x4c000000;          // over a view that waits for a long task
inline constexpr juce::uint32 transparent = 0x00000000;
inline constexpr juce::uint32 transparentWhite = 0x00ffffff;    // hidden outlines JUCE would otherwise draw

// Lines and outlines
inline constexpr juce::uint32 panelDivider = 0xff202224;        // between lists, rows and panel parts
inline constexpr juce::uint32 sectionDivider = 0xff1e2023;      // between the sections of an editor
inline constexpr juce::uint32 batchDivider = 0xb376787b;        // between the batch window's columns
inline constexpr juce::uint32 fieldOutline = 0xff292b2f;
inline constexpr juce::uint32 fieldFocusOutline = 0xff22424b;
inline constexpr juce::uint32 focusOutline = 0xfff0b13c;        // keyboard focus on any control
inline constexpr juce::uint32 channelSeparator = 0xfff5f5f5;    // between the channels of the editor
inline constexpr juce::uint32 timeDisplayOutline = 0xff2f3034;

// Text
inline constexpr juce::uint32 text = 0xff9a9ca1;                // lists, fields, menus, readouts
inline constexpr juce::uint32 caption = 0xff9a9ca1;             // the label that names a control
inline constexpr juce::uint32 titleText = 0xff9a9ca1;           // window title bars
inline constexpr juce::uint32 placeholderText = 0x669a9ca1;
inline constexpr juce::uint32 dimCaption = 0xff4f5257;          // a caption of a control that is off
inline constexpr juce::uint32 headingText = 0xffdddddd;         // table headers, the chooser's title
inline constexpr juce::uint32 menuHeaderText = 0xff0d6674;
inline constexpr juce::uint32 selectedText = 0xffffffff;        // on the accent of a selected row
inline constexpr juce::uint32 selectedFileText = 0xffd8d8d8;
inline constexpr juce::uint32 currentFileText = 0xffffffff;
inline constexpr juce::uint32 valueText = 0xff1993a9;           // numbers in value boxes and displays
inline constexpr juce::uint32 scaleText = 0xffa9a9a9;           // ruler and meter scales
inline constexpr juce::uint32 editorTitle = 0xffa9a9a9;         // a channel's name in the editor
inline constexpr juce::uint32 transportCaption = 0xffa9a9a9;
inline constexpr juce::uint32 frontTabText = 0xffceddd9;
inline constexpr juce::uint32 tabText = 0xff515559;
inline constexpr juce::uint32 aboutText = 0xffaaa6a6;
inline constexpr juce::uint32 excludedText = 0xfffc2f41;        // a plug-in the scan excluded

// Accent and selection
inline constexpr juce::uint32 accent = 0xff1993a9;              // selection, caret, on state, progress
inline constexpr juce::uint32 fieldSelection = 0xff9a9ca1;      // selected text in a field
inline constexpr juce::uint32 fieldSelectedText = 0xff272a2c;
inline constexpr juce::uint32 progressFill = 0xff0d6674;        // drawn faint over the task's area
inline constexpr juce::uint32 progressOutline = 0xff1e2023;
inline constexpr juce::uint32 warning = 0xfffc2f41;

// Buttons
inline constexpr juce::uint32 button = 0xff3a3c43;              // plain buttons with grey text
inline constexpr juce::uint32 buttonText = 0xff9a9ca1;
inline constexpr juce::uint32 textButton = 0xff3a3d42;          // the look and feel's text buttons
inline constexpr juce::uint32 textButtonText = 0xffffffff;
inline constexpr juce::uint32 iconButton = 0xff2d2f33;
inline constexpr juce::uint32 iconButtonOn = 0xff232527;
inline constexpr juce::uint32 confirmButton = 0xff1993a9;       // OK, Apply
inline constexpr juce::uint32 dismissButton = 0xff26373b;       // Cancel, Close
inline constexpr juce::uint32 toolbarButtonHover = 0xff25cc3d;  // darkened by the look and feel
inline constexpr juce::uint32 toolbarSeparator = 0xffbababa;
inline constexpr juce::uint32 toolbarLine = 0xff5a5f68;         // the processor toolbar's rules
inline constexpr juce::uint32 switchWell = 0xff232527;          // a pressed-in toolbar switch

// Controls the look and feel draws
inline constexpr juce::uint32 symbol = 0xff64686e;              // combo box arrows, chooser arrows
inline constexpr juce::uint32 disabledSymbol = 0xff2e3136;
inline constexpr juce::uint32 comboButton = 0xff1e2023;
inline constexpr juce::uint32 tickBoxRing = 0xff240d00;
inline constexpr juce::uint32 tick = 0xff1993a9;
inline constexpr juce::uint32 checkBoxInner = 0xff161819;
inline constexpr juce::uint32 sliderTrack = 0xff1e2022;
inline constexpr juce::uint32 sliderTicks = 0xff979797;
inline constexpr juce::uint32 sliderThumbCentre = 0xff6589ff;
inline constexpr juce::uint32 knobRim = 0xff36373a;
inline constexpr juce::uint32 knobGap = 0xff202225;
inline constexpr juce::uint32 knobFace = 0xff25272a;
inline constexpr juce::uint32 knobRest = 0xff3e4354;            // the arc beyond the value
inline constexpr juce::uint32 tableHeaderOutline = 0xff3a3d42;
inline constexpr juce::uint32 tableHeaderHover = 0x5599aadd;
inline constexpr juce::uint32 tableHeaderDown = 0x8899aadd;
inline constexpr juce::uint32 sortArrow = 0x99000000;
inline constexpr juce::uint32 entryBackground = 0xff1e2023;     // a number slider's typing field
inline constexpr juce::uint32 entryText = 0xffdddddd;
inline constexpr juce::uint32 entrySelection = 0xff0b5560;
inline constexpr juce::uint32 entrySelectedText = 0xffffffff;
inline constexpr juce::uint32 levelBlock = 0xff1993a9;          // the preferences' input level blocks
inline constexpr juce::uint32 levelBlockOver = 0xfffc2f41;

// The audio editor
inline constexpr juce::uint32 waveform = 0xff1993a9;
inline constexpr juce::uint32 selectedWaveform = 0xff0d6674;
inline constexpr juce::uint32 centreLine = 0xffb62d6a;
inline constexpr juce::uint32 grid = 0xff1a363e;
inline constexpr juce::uint32 selectedGrid = 0xff11343b;
inline constexpr juce::uint32 previewFrame = 0xff1a363e;
inline constexpr juce::uint32 playHead = 0xfff5df18;
inline constexpr juce::uint32 sampleHandle = 0xff1993a9;
inline constexpr juce::uint32 quickAmpBackground = 0xd0232527;
inline constexpr juce::uint32 quickAmpText = 0xfff5df18;
inline constexpr juce::uint32 quickAmpTextOverSelection = 0xffff4500;
inline constexpr juce::uint32 spectralFrame = 0xff555555;
inline constexpr juce::uint32 rulerLine = 0xff383b3f;
inline constexpr juce::uint32 rulerMarker = 0xffb1b1b1;
inline constexpr juce::uint32 rulerHover = 0xfff5df18;
inline constexpr juce::uint32 transportSeparator = 0xff0d6674;

// Graphs, meters and scopes of the processor editors
inline constexpr juce::uint32 gridEdge = 0xff3d424c;
inline constexpr juce::uint32 gridLine = 0xff282c32;
inline constexpr juce::uint32 gridLabel = 0xff9a9ca1;
inline constexpr juce::uint32 gridLabelWeak = 0xff60646a;
inline constexpr juce::uint32 scopeOutline = 0xff1e2023;
inline constexpr juce::uint32 curve = 0xff1993a9;               // a curve the user edits, a scope's trace
inline constexpr juce::uint32 responseCurve = 0xfff77a7a;       // a filter's response, a sound's path
inline constexpr juce::uint32 handle = 0xff96a5ba;
inline constexpr juce::uint32 pointFill = 0xffffffff;
inline constexpr juce::uint32 pathPoint = 0xfff5f5f5;
inline constexpr juce::uint32 pointOutline = 0xff464646;
inline constexpr juce::uint32 listenerMarker = 0xffcd5c5c;
inline constexpr juce::uint32 sourceMarker = 0xff87ceeb;
inline constexpr juce::uint32 firstChannel = 0xff1993a9;
inline constexpr juce::uint32 secondChannel = 0xfff5df18;
inline constexpr juce::uint32 spectrumBarOutline = 0xff555555;
inline constexpr juce::uint32 spectrumMarker = 0xfff5df18;
inline constexpr juce::uint32 noiseMinimum = 0xffff0000;
inline constexpr juce::uint32 noiseMaximum = 0xffffff00;
inline constexpr juce::uint32 levelBar = 0xfff3c84c;
inline constexpr juce::uint32 reductionBar = 0xffff0000;
inline constexpr juce::uint32 peakMarker = 0xfff5df18;
inline constexpr juce::uint32 clip = 0xfffc2f41;
inline constexpr juce::uint32 loudnessMomentary = 0xfff3c84c;
inline constexpr juce::uint32 loudnessShortTerm = 0xff43a08e;
inline constexpr juce::uint32 loudnessIntegrated = 0xff18889f;
inline constexpr juce::uint32 loudnessRange = 0xff87ceeb;
inline constexpr juce::uint32 stereoNeedle = 0xffd6d4d5;
inline constexpr juce::uint32 stereoRing = 0xff2a2c2f;
inline constexpr juce::uint32 stereoRemove = 0xffa02d4d;
inline constexpr juce::uint32 stereoExtract = 0xff2b72d5;
} // namespace VPalette
