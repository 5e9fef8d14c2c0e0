#pragma once

/** Quality of a sample-rate conversion, as dialogs, settings and batch jobs pass it. */
enum VConversionQuality : int
{
    conversionQualityLow = 1,
    conversionQualityMedium = 2,
    conversionQualityHigh = 3
};

/** Dither added when a conversion lowers the bit depth. */
enum VDitherType : int
{
    ditherOff = 0,
    ditherRectangle = 1,
    ditherTriangle = 2,
    ditherGaussian = 3
};
