/*
 * Collects samples in one ring and copies them to a second only on publish, so the published one
 * stays unchanged between publishes.
 */
#include "processors/analysis/PublishedRing.h"

#include <algorithm>

void PublishedRing::setLength (int newLength)
{
    length = std::max (1, newLength);
    ring.assign ((size_t) length, 0.0f);
    published.assign ((size_t) length, 0.0f);
    publishedPosition = position < length ? position : 0;
    unpublished = 0;
}

void PublishedRing::write (float sample) noexcept
{
    if (length <= 0)
        return;
    if (position >= length)
        position = 0;
    ring[(size_t) position++] = sample;
    // Capped at the length, since older samples have been overwritten by then.
    unpublished = std::min (unpublished + 1, length);
}

void PublishedRing::publish() noexcept
{
    // The last `unpublished` samples end just before `position`; copy them in at most two runs.
    int start = position - unpublished;
    if (start < 0)
        start += length;
    // With length 8, position 2 and 5 unpublished samples, start is 5: the first run copies 5 to
    // 7, the second 0 and 1.
    for (int left = unpublished; left > 0;)
    {
        const int run = std::min (left, length - start);
        std::copy (ring.begin() + start, ring.begin() + start + run, published.begin() + start);
        left -= run;
        start = (start + run) % length;
    }
    unpublished = 0;
    publishedPosition = position;
}
