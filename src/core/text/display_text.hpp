#pragma once
// Text from the line or from a file, made safe to print on a terminal or show in a text field:
// control bytes (ESC, CR, BEL, DEL, the C1 range) and bytes that are not text are written as
// \xNN, and a backslash as \\, so what is shown can neither move the cursor, retitle the
// window or recolour the terminal, nor be mistaken for an escape that was not there.
#include <string>
#include <string_view>

namespace korvan::text {

// Bytes of the line protocol: everything outside printable ASCII is escaped.
std::string EscapeLineBytes(std::string_view bytes);
// Text a user wrote (file names, entries of a file): valid UTF-8 letters stay as they are
// (Chinese names are shown as names); control characters and broken sequences are escaped.
std::string EscapeText(std::string_view text);

}  // namespace korvan::text
