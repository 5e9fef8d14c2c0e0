#pragma once

#include "ui/lookandfeel/VFallbackTypeface.h"

/** The system's faces for characters that neither a font's face nor the program's face has
    (accented Greek, Hebrew and Arabic in the Chinese interface, for instance): for each such
    character the face fontconfig ranks first among those that have it, as a framework typeface
    with its coverage.

    Process-wide and shared by every typeface: fontconfig is asked once per character and each face
    is made once, so drawing the same text again asks nothing. Faces are numbered from 0 in the
    order they were first needed and live until the process ends. Any thread may call these. */
class VSystemFallbackFaces
{
public:
    /** The number of the face that draws the character; -1 when no system face has it, and for
        control characters. */
    static int faceFor (juce::juce_wchar);

    /** A face by its number (one faceFor gave). */
    static VFallbackTypeface::Face face (int number);
};
