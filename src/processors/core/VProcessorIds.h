/*
 * Gives each built-in processor one constant text key, so that code which stores a processor and
 * code which looks it up share the same spelling. The constants are inline, so each is a single
 * object however many sources include the header. They are plain character pointers: comparing two
 * with == compares addresses, so a text read from a file has to be compared as a string.
 */
#pragma once

/** The identifier of each built-in processor ("com.quellmooraudio.processor." + its name): what
    presets, batch files and the quick buttons store, and what the factory, the editor registry and
    the menus look a processor up by. Stored strings: they never change. */
namespace VProcessorIds
{
// The constant may be renamed freely, but its text may not: a preset or batch file that stored the
// old text would no longer match it.
inline constexpr const char* amplification = "com.quellmooraudio.processor.Amplification";
inline constexpr const char* fadeEnvelope = "com.quellmooraudio.processor.FadeEnvelope";
inline constexpr const char* singleBandCompressor = "com.quellmooraudio.processor.SingleBandCompressor";
inline constexpr const char* multiBandCompressor = "com.quellmooraudio.processor.MultiBandCompressor";
inline constexpr const char* limiter = "com.quellmooraudio.processor.Limiter";
inline constexpr const char* equalizer = "com.quellmooraudio.processor.Equalizer";
inline constexpr const char* textBookFilter = "com.quellmooraudio.processor.TextBookFilter";
inline constexpr const char* chorus = "com.quellmooraudio.processor.Chorus";
inline constexpr const char* phaser = "com.quellmooraudio.processor.Phaser";
inline constexpr const char* delay = "com.quellmooraudio.processor.Delay";
inline constexpr const char* simpleStereoReverb = "com.quellmooraudio.processor.SimpleStereoReverb";
inline constexpr const char* reverb = "com.quellmooraudio.processor.Reverb";
inline constexpr const char* stereoEnhancer = "com.quellmooraudio.processor.StereoEnhancer";
inline constexpr const char* phaseVocoder = "com.quellmooraudio.processor.PhaseVocoder";
inline constexpr const char* autotune = "com.quellmooraudio.processor.Autotune";
inline constexpr const char* noiseReduction = "com.quellmooraudio.processor.NoiseReduction";
inline constexpr const char* deEsser = "com.quellmooraudio.processor.DeEsser";
inline constexpr const char* stereoSourceSeparation = "com.quellmooraudio.processor.StereoSourceSeparation";
inline constexpr const char* doppler = "com.quellmooraudio.processor.Doppler";
// This identifier and the three after it carry an extra "analyzer." segment before the name, so an
// identifier can't be rebuilt by joining the common prefix and the constant's name.
inline constexpr const char* oscilloscope = "com.quellmooraudio.processor.analyzer.Oscilloscope";
inline constexpr const char* spectrum = "com.quellmooraudio.processor.analyzer.Spectrum";
inline constexpr const char* phasescope = "com.quellmooraudio.processor.analyzer.Phasescope";
inline constexpr const char* loudnessMeter = "com.quellmooraudio.processor.analyzer.LoudnessMeter";
inline constexpr const char* noiseGenerator = "com.quellmooraudio.processor.NoiseGenerator";
// Unlike the four analyzers above, the level meter has no "analyzer." segment.
inline constexpr const char* levelMeter = "com.quellmooraudio.processor.LevelMeter";
inline constexpr const char* dither = "com.quellmooraudio.processor.Dither";
} // namespace VProcessorIds
