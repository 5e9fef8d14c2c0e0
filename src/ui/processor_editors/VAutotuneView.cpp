#include "VAutotuneView.h"

VAutotuneView::VAutotuneView (VInternalAudioProcessor& p)
    : VParameterEditor (p,
                        { choice (0, "Key", { 5, 20, 60, 20 }, { 75, 18, 80, 24 },
                                  { "C", "C# / Db", "D", "D# / Eb", "E", "F", "F# / Gb", "G", "G# / Ab", "A", "A# / Bb", "B" }),
                          choice (1, "Scale", { 160, 20, 60, 20 }, { 230, 18, 100, 24 },
                                  { TRANS ("Chromatic"), TRANS ("Major"), TRANS ("Minor") }) },
                        380, 90)
{
}
