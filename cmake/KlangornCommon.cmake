# Shared by the main project and the fuzz project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Consumers of a library that compiles the JUCE modules see their include paths and definitions
# without compiling the modules again.
function(klangorn_share_module_usage target)
  target_include_directories(${target} INTERFACE
    $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} INTERFACE
    $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

# KLANGORN_UNITY_BUILD compiles a target's sources in batches, so the JUCE and GoogleTest headers
# are parsed once per batch instead of once per file: a clean build takes about a third of the CPU
# time, an edit recompiles its whole batch. Off for day-to-day work; scripts/test.sh turns it on.
option(KLANGORN_UNITY_BUILD "Compile sources in batches (faster clean builds, slower edits)" OFF)

# Sources that stay out of the ordinary batches: file-local names (constants, helpers in anonymous
# namespaces, using-declarations) that another source of the same batch also defines, and the
# sources that include the X11 headers, whose macros (None, Success, Status) break later sources.
# KLANGORN_UNITY_EXCLUDE compiles a source alone; KLANGORN_UNITY_APART lists sets ("|" between
# sources) of one target that compile together, in a batch of their own, each source at its
# place in the target's order. A new source that collides in its batch fails the unity build with
# a redefinition: add it to a set it compiles with (g++ -fsyntax-only of a file including the set's
# sources in order shows it), or to the sources compiled alone.
set(KLANGORN_UNITY_EXCLUDE
  src/app/VMainView.cpp
  src/document/engine/VAudioEngineTransport.cpp
  src/dsp/EllipticFunctions.cpp
  src/dsp/IirDesign.cpp
  src/dsp/PhaseVocoder.cpp
  src/dsp/SincLowPass.cpp
  src/processors/reverb/StereoReverbEngine.cpp
  src/ui/batch/VBatchView.cpp
  src/ui/panels/VHistoryView.cpp
  src/ui/processor_editors/VNoiseReductionView.cpp
  src/ui/processor_editors/VStereoSourceSeparationView.cpp
  src/ui/processor_editors/VTextBookFilterView.cpp
  tests/dsp/IirDesignTest.cpp
  tests/dsp/RunTimeSectionsTest.cpp
  tests/e2e/TypedTitleScenarioTest.cpp
  tests/ui/processor_editors/VStereoEnhancerViewTest.cpp
  tests/ui/processor_editors/VStereoSourceSeparationViewTest.cpp
)

set(KLANGORN_UNITY_APART
  "src/platform/VForegroundWindow.cpp|src/platform/VNativeChildWindow.cpp|src/platform/VXEventWaker.cpp|src/platform/VXSharedImages.cpp"
  "src/processors/dynamics/VLimiter.cpp|src/processors/effects/VAmplification.cpp|src/processors/effects/VStereoEnhancer.cpp|src/processors/reverb/VReverb.cpp|src/processors/spectral/VDoppler.cpp"
  "src/processors/filters/VTextBookFilter.cpp|src/processors/separation/VStereoSourceSeparation.cpp"
  "src/ui/editor/VSpectralRuler.cpp|src/ui/editor/VTimeBasedViewRuler.cpp|src/ui/editor/VUiPeakBuffer.cpp"
  "src/ui/preferences/VPluginListView.cpp|src/ui/preferences/VSettingsView.cpp"
  "src/ui/processor_editors/VAudioProcessorView.cpp|src/ui/processor_editors/VDelayView.cpp|src/ui/processor_editors/VDopplerView.cpp|src/ui/processor_editors/VLoudnessMeterView.cpp|src/ui/processor_editors/VNoiseGeneratorView.cpp|src/ui/processor_editors/VPathPadView.cpp|src/ui/processor_editors/VSingleBandCompressorView.cpp"
  "src/ui/processor_editors/VDeEsserView.cpp|src/ui/processor_editors/VStereoEnhancerView.cpp"
  "src/ui/processor_editors/VEqualizerView.cpp|src/ui/processor_editors/VReverbView.cpp"
  "src/ui/processor_editors/VFadeEnvelopeView.cpp|src/ui/processor_editors/VMultiBandCompressorView.cpp"
  "tests/document/actions/VProcessActionsTest.cpp|tests/document/conversion/VSampleTypeConverterTest.cpp|tests/document/conversion/VSincRateConverterTest.cpp"
  "tests/e2e/PresetScenarioTest.cpp|tests/e2e/QuitScenarioTest.cpp"
  "tests/processors/VAudioProcessorTest.cpp|tests/processors/VCascadeFilterTest.cpp|tests/processors/filters/VTextBookFilterTest.cpp|tests/processors/reverb/ReverbProcessorsTest.cpp|tests/processors/spectral/VPhaseVocoderTest.cpp"
  "tests/processors/reverb/PlateReverbEngineTest.cpp|tests/processors/separation/StereoSourceSeparationTest.cpp|tests/processors/spectral/VNoiseReductionTest.cpp"
  "tests/ui/VXEventWakerTest.cpp|tests/ui/editor/VTransportViewTest.cpp|tests/ui/processor_editors/VDelayViewTest.cpp|tests/ui/processor_editors/VEqualizerViewTest.cpp|tests/ui/processor_editors/VOscilloscopeViewTest.cpp|tests/ui/processor_editors/VPhasescopeViewTest.cpp|tests/ui/processor_editors/VRealtimeSpectrumViewTest.cpp|tests/ui/processor_editors/VSpectrumViewTest.cpp"
  "tests/ui/preferences/VPluginListViewTest.cpp|tests/ui/processor_editors/VPhaseVocoderViewTest.cpp"
)

function(klangorn_unity_build target)
  if(NOT KLANGORN_UNITY_BUILD)
    return()
  endif()
  # Batches are unity groups: the ordinary sources 16 to a batch in the target's order, each
  # KLANGORN_UNITY_APART set in a batch of its own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # g++ takes a source included by the batch for a header and warns about every test fixture in an
  # anonymous namespace; the file-by-file build has none of these warnings.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(sources ${target} SOURCES)
  set(ordinary 0)
  foreach(source ${sources})
    # The JUCE modules' own sources (brought in by the module targets) stay one file each.
    if(NOT source MATCHES "\\.(cpp|cxx|cc)$" OR source MATCHES "^/usr/share/juce/modules/")
      continue()
    endif()
    set(group "")
    foreach(excluded ${KLANGORN_UNITY_EXCLUDE})
      if(source MATCHES "/${excluded}$" OR source STREQUAL excluded)
        set(group none)
      endif()
    endforeach()
    set(index 0)
    foreach(apart ${KLANGORN_UNITY_APART})
      string(REPLACE "|" ";" members "${apart}")
      foreach(member ${members})
        if(source MATCHES "/${member}$" OR source STREQUAL member)
          set(group apart_${index})
        endif()
      endforeach()
      math(EXPR index "${index} + 1")
    endforeach()
    if(group STREQUAL "")
      math(EXPR batch "${ordinary} / 16")
      set(group batch_${batch})
      math(EXPR ordinary "${ordinary} + 1")
    endif()
    if(NOT group STREQUAL none)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    endif()
  endforeach()
endfunction()
