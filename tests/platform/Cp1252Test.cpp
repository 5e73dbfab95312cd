// Windows-1252: every byte round-trips and case maps byte for byte.
#include <gtest/gtest.h>

#include "platform/Cp1252.h"

namespace pendrel {
namespace {

TEST(Cp1252, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<uint8_t>(b))), b) << b;
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, CaseIsByteForByte)
{
    struct Row { uint8_t lower, upper; };
    const Row rows[] = {{'a', 'A'}, {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xE9, 0xC9}};
    for (const Row& r : rows) {
        EXPECT_EQ(Cp1252Upper(r.lower), r.upper);
        EXPECT_EQ(Cp1252Lower(r.upper), r.lower);
    }
    EXPECT_EQ(Cp1252Upper(0xDF), 0xDF);  // ß
    EXPECT_EQ(Cp1252Upper(0xB5), 0xB5);  // µ
    EXPECT_EQ(Cp1252Upper(0xF7), 0xF7);  // ÷
    EXPECT_EQ(UnicodeToCp1252(0x4E2D), '?');
}

} // namespace
} // namespace pendrel
