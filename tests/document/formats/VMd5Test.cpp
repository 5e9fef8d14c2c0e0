/*
 * Compares MD5 digests with published values while feeding each text in several piece sizes, since
 * the result must not depend on how the data is split.
 */
#include "KlangornTestSupport.h"

#include "document/formats/VMd5.h"

namespace
{
// Group size 0 leaves out the spaces between bytes, giving the 32 digits of the expected strings.
juce::String hex (const std::array<uint8_t, 16>& digest)
{
    return juce::String::toHexString (digest.data(), 16, 0);
}
} // namespace

TEST (VMd5, DigestsOfKnownTextsWhateverThePieces)
{
    // RFC 1321's test suite and the million a's, fed in pieces that straddle the 64-byte blocks.
    const std::string million (1000000, 'a');
    struct Case { std::string text; const char* digest; };
    const Case cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a" },
        { million, "7707d6ae4e027c70eea2a935c2296f21" },
    };
    for (const auto& c : cases)
        for (size_t piece : { (size_t) 1, (size_t) 63, (size_t) 64, (size_t) 1000, c.text.size() + 1 })
        {
            SCOPED_TRACE (c.text.substr (0, 20) + ", pieces of " + std::to_string (piece));
            VMd5 md5;
            // The last piece is cut to what remains; an empty text adds nothing, so finish() alone
            // yields its digest.
            for (size_t at = 0; at < c.text.size(); at += piece)
                md5.add (c.text.data() + at, std::min (piece, c.text.size() - at));
            EXPECT_EQ (hex (md5.finish()), c.digest);
        }
}
