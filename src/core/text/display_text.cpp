#include "text/display_text.hpp"

#include <cstdint>

namespace korvan::text {
namespace {

void AppendEscaped(std::string& out, std::uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Appends one printable-ASCII byte or its escape.
void AppendAscii(std::string& out, std::uint8_t byte) {
    if (byte == '\\') out += "\\\\";
    else if (byte >= 0x20 && byte < 0x7F) out += static_cast<char>(byte);
    else AppendEscaped(out, byte);
}

// Length of the well-formed UTF-8 sequence at text[pos] (2 to 4 bytes), 0 when there is none.
// Overlong forms, surrogates and code points of the C1 control range do not count as text.
std::size_t Utf8Length(std::string_view text, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
    const std::uint8_t lead = at(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (at(i) & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code <= 0x9F) return 0;  // C1 controls: CSI (U+009B) acts like ESC [
    return length;
}

}  // namespace

std::string EscapeLineBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) AppendAscii(out, static_cast<std::uint8_t>(c));
    return out;
}

std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[pos]);
        if (byte < 0x80) {
            AppendAscii(out, byte);
            ++pos;
        } else if (const std::size_t length = Utf8Length(text, pos)) {
            out.append(text.substr(pos, length));
            pos += length;
        } else {
            AppendEscaped(out, byte);
            ++pos;
        }
    }
    return out;
}

}  // namespace korvan::text
