#include <gtest/gtest.h>

#include "text/display_text.hpp"

namespace korvan::protocol {
namespace {

TEST(DisplayText, ControlBytesAreEscapedAndTextStays) {
    struct Case {
        std::string in, line, text;
    } cases[] = {
        {":01030400", ":01030400", ":01030400"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},
        {"a\rb\tc\x7f", "a\\x0db\\x09c\\x7f", "a\\x0db\\x09c\\x7f"},
        {"back\\x1b", "back\\\\x1b", "back\\\\x1b"},  // a backslash cannot fake an escape
        {std::string("nul\0x", 5), "nul\\x00x", "nul\\x00x"},
        {"通讯", "\\xe9\\x80\\x9a\\xe8\\xae\\xaf", "通讯"},                 // line bytes are ASCII only
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m", "\\xc2\\x9b31m"},                // C1 CSI in UTF-8
        {"\x9b" "31m", "\\x9b31m", "\\x9b31m"},                              // a lone 8-bit CSI
        {"\xe9\x80", "\\xe9\\x80", "\\xe9\\x80"},                            // cut sequence
        {"\xc0\x9b", "\\xc0\\x9b", "\\xc0\\x9b"},                            // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},              // surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::EscapeLineBytes(c.in), c.line) << c.line;
        EXPECT_EQ(text::EscapeText(c.in), c.text) << c.text;
    }
}

// Whatever goes in, nothing below 0x20, no DEL and no C1 control comes out.
TEST(DisplayText, NoByteValueSurvivesAsAControl) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const std::string& out : {text::EscapeLineBytes(all), text::EscapeText(all), text::EscapeText("\xc2\x80\xc2\x9f")}) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto byte = static_cast<unsigned char>(out[i]);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << i;
            if (byte == 0xc2 && i + 1 < out.size()) {
                EXPECT_GE(static_cast<unsigned char>(out[i + 1]), 0xa0);
            }
        }
    }
}

}  // namespace
}  // namespace korvan::protocol
