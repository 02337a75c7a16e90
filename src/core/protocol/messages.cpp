/*
 * Maps a Modbus exception code to its shared user text.
 */
#include "protocol/messages.hpp"

namespace korvan::msg {

const char* ExceptionText(int code) {
    switch (code) {
        case 1: return kExceptionIllegalFunction;
        case 2: return kExceptionIllegalAddress;
        case 3: return kExceptionIllegalValue;
        case 4: return kExceptionIllegalCommand;
        case 11: return kExceptionBadPacket;
        case 12: return kExceptionTooLittleData;
        case 13: return kExceptionTooMuchData;
        case 14: return kExceptionBadAscii;
        // Any code without its own text, including -1 from ExceptionCode for a short reply, gets
        // kExceptionUnknown.
        default: return kExceptionUnknown;
    }
}

}  // namespace korvan::msg
