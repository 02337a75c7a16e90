/*
 * Turns raw controller words into display decisions without touching the view: PV error codes into
 * texts, RX1 lamp bits into the common lamp order, a model's output rule and configuration words
 * into an OutputLayout, and program words into the SV field's text. Number formatting is left to
 * family::DisplayValueText, and live_display.cpp writes the results.
 */
#include "monitor/display_rules.hpp"

#include "family/family.hpp"
#include "family/catalogue.hpp"
#include "protocol/messages.hpp"
#include "protocol/text_conv.hpp"

namespace korvan::monitor {

namespace cat = korvan::family;

namespace {
// At least two digits, zero-padded; larger numbers keep all their digits.
std::string TwoDigits(int value) { return value < 10 ? "0" + std::to_string(value) : std::to_string(value); }
}  // namespace

std::string PvErrorText(std::uint32_t pvErrorCode) {
    // Only the low 4 bits choose the text, so 0x8005 gives the out-of-range text, while 0 or 8 and
    // above in those bits give an empty string.
    switch (pvErrorCode & 0x0F) {
        case 1:
        case 2: return msg::kPleaseWait;
        case 3: return msg::kSensorOpen;
        case 4:
        case 6: return msg::kSignalError;
        case 5: return msg::kOutOfRange;
        case 7: return msg::kMemoryFailure;
        default: return {};
    }
}

// The shift binds before the mask, so 0x8003 comes back whole (its low bits give the sensor-open
// text) and 0x0345 gives 0.
std::uint32_t PvErrorOfWord(std::uint32_t word) { return (word >> 8 & 0xFF) == 0x80 ? word : 0; }

std::uint8_t RemapRx1LedBits(std::uint8_t bits) {
    auto bit = [](unsigned value, int n) { return (value >> n) & 1u; };
    unsigned out = bits;
    // The order matters: the next step overwrites bit 4, so it is copied to bit 1 first, and bit 5
    // itself stays set. Example 0x24: bit 1 stays clear, bit 4 takes bit 5 giving 0x34, then
    // exchanging bits 2 and 3 gives 0x38.
    out = (out & ~0x02u) | bit(out, 4) << 1;  // alarm 2 comes in bit 4
    out = (out & ~0x10u) | bit(out, 5) << 4;  // alarm 1 comes in bit 5
    const unsigned c = bit(out, 2), f = bit(out, 3);
    out = (out & ~0x0Cu) | f << 2 | c << 3;
    return static_cast<std::uint8_t>(out);
}

std::string UnitText(std::uint8_t ledBits) {
    if (ledBits & 0x04) return "C";
    if (ledBits & 0x08) return "F";
    return "EU";
}

OutputLayout DecideOutputs(const OutputInputs& in) {
    OutputLayout out;
    const auto hcm = in.heatCoolMode;
    const family::FamilyEntry* fam = family::find(in.modelCode);
    if (!fam) return out;
    switch (fam->outputRule) {
        case family::OutputRule::OutputFunctions:
            // A function of 2 shows the alarm lamp in place of the output; any other shows the
            // output and hides the alarm, and any non-zero function marks the output as cooling.
            if (in.output1Function == 2) out.output1 = false; else out.alarm1 = false;
            if (in.output2Function == 2) out.output2 = false; else out.alarm2 = false;
            out.output1Cools = in.output1Function != 0;
            out.output2Cools = in.output2Function != 0;
            break;
        case family::OutputRule::OneOutput:
            out.output2 = false;
            out.output1Cools = (hcm & 1) != 0;
            out.output2Cools = !out.output1Cools;
            break;
        case family::OutputRule::OutputConfiguration:
            if ((in.outputConfigWord & 0x04) == 0) out.output1 = false;
            // Modes 4 and above drop output 2, and alarm 3 appears only for modes 4 and 5. Example
            // mode 2: output 1 heats because bit 0 is clear, and output 2 cools because bit 1 is
            // set.
            if (hcm > 3) {
                out.output2 = false;
                if (in.firmwareVersion >= 0x170 && hcm < 6) out.alarm3 = true;
            }
            out.output1Cools = (hcm & 1) != 0;
            out.output2Cools = (hcm & 2) != 0;
            break;
        case family::OutputRule::HeatCoolMode:
            if (hcm <= 1) {
                out.output2 = false;
                out.alarm3 = true;
            }
            out.output1Cools = (hcm & 1) != 0;
            out.output2Cools = !out.output1Cools;
            break;
    }
    return out;
}

std::string ProgramInfoText(std::span<const std::uint16_t> w, std::int64_t shownSetValue, int decimals) {
    // Missing words read as 0, so an empty span gives "00-00"; pattern 12 with step 7 gives
    // "012-07", as only the step is padded.
    auto word = [&](std::size_t i) -> int { return i < w.size() ? w[i] : 0; };
    switch (word(0)) {
        case 0: return "0" + std::to_string(word(4)) + "-" + TwoDigits(word(3));
        case 1: return family::DisplayValueText(shownSetValue, decimals);
        case 2: {
            // W2 counts minutes and W1 seconds: W2 125 with W1 4000 gives "02:06:40".
            const int hh = word(2) / 60, mm = (word(1) % 3600) / 60, ss = word(1) % 60;
            return TwoDigits(hh) + ":" + TwoDigits(mm) + ":" + TwoDigits(ss);
        }
        default: return {};
    }
}

std::string HeaterCurrentText(int number, std::uint32_t tenthsOfAmpere) {
    return "CT" + std::to_string(number) + "= " + family::DisplayValueText(tenthsOfAmpere, 1) + " A";
}

std::string RemoteInputText(std::uint32_t thousandths, int remoteType) {
    return "Rm= " + family::DisplayValueText(thousandths, 3) + (remoteType == 0 || remoteType == 1 ? "mA" : "V");
}

}  // namespace korvan::monitor
