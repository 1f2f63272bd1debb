// Texts written in UTF-8 and turned into code page 437 while compiling.
#include <gtest/gtest.h>

#include "drawing/cp437_text.h"
#include "screen/model/font.h"

// Codes 128 to 255 of the conversion table must match the font's Unicode mapping, so that text
// converted while compiling draws the glyphs that screen tests read back.
TEST(Cp437Text, TheUpperHalfIsTheFontsCodePage) {
    for (int code = 128; code < 256; ++code) {
        EXPECT_EQ(cp437::upper_half[code - 128], font::unicode_of[code]) << code;
    }
}

TEST(Cp437Text, EachCharacterBecomesOneByte) {
    EXPECT_EQ("MODE D'EMPLOI ~"_cp437, "MODE D'EMPLOI ~");
    EXPECT_EQ("é è ê à"_cp437, "\x82 \x8a \x88 \x85");
    EXPECT_EQ("lève, chèque, à la même"_cp437, "l\x8ave, ch\x8aque, \x85 la m\x88me");
    EXPECT_EQ("Ç█ß\u00a0"_cp437, "\x80\xdb\xe1\xff");
    EXPECT_EQ(""_cp437, "");
}
