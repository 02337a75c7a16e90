#pragma once
// The pure rules behind the live status display: the PV error texts, the RX1 lamp remap, which
// outputs and alarm lamps a station has, and the texts of the program, heater current and remote
// input fields (a word becomes text by family/number_text.hpp). The view writing lives in
// live_display.hpp.
#include <cstdint>
#include <span>
#include <string>

#include "family/number_text.hpp"
#include "ui/view_model.hpp"

namespace korvan::monitor {

// The PV field's text for a PV error code (its low 4 bits); empty for codes without a text.
std::string PvErrorText(std::uint32_t pvErrorCode);
// PV error code carried in a PV word: the word itself when its high byte is 0x80, else 0.
std::uint32_t PvErrorOfWord(std::uint32_t word);

// Design font sizes (the window scales them by height / 658).
inline constexpr int kPvFontNormal = 10;
inline constexpr int kPvFontError = 8;
inline constexpr int kBigFontNormal = 26;
inline constexpr int kBigFontError = 14;
inline constexpr int kBigFontRemainingTime = 24;

// LED bits: 0 alarm 3, 1 alarm 2, 2 degrees C, 3 degrees F, 4 alarm 1, 5 output 2, 6 output 1,
// 7 auto-tuning. An RX1 reports them in its own order: bit 1 takes bit 4, bit 4 takes bit 5,
// then bits 2 and 3 are exchanged.
std::uint8_t RemapRx1LedBits(std::uint8_t bits);
// "C", "F" or "EU" by bits 2 and 3 of the (remapped) LED bits.
std::string UnitText(std::uint8_t ledBits);

// Which of output 1, output 2 and the alarm lamps a station has, and whether each output cools.
struct OutputLayout {
    bool output1 = true;
    bool output2 = true;
    bool alarm1 = true;
    bool alarm2 = true;
    bool alarm3 = false;
    bool output1Cools = false;
    bool output2Cools = true;
    friend bool operator==(const OutputLayout&, const OutputLayout&) = default;
};
struct OutputInputs {
    std::uint8_t modelCode = 0;
    std::uint32_t heatCoolMode = 0;
    std::uint32_t output1Function = 0;  // RX5
    std::uint32_t output2Function = 0;  // RX5
    std::uint32_t outputConfigWord = 0;  // RX7
    std::uint32_t firmwareVersion = 0;   // RX7
};
OutputLayout DecideOutputs(const OutputInputs& in);
// Label and bar colours of a heating and of a cooling output.
inline constexpr ui::Rgb kHeatLabel = ui::colors::kRed;
inline constexpr ui::Rgb kHeatBar = ui::colors::kFuchsia;
inline constexpr ui::Rgb kCoolLabel = ui::colors::kBlue;
inline constexpr ui::Rgb kCoolBar = ui::colors::kSkyBlue;
// The output labels' text on their red or blue.
inline constexpr ui::Rgb kOutputLabelText = ui::colors::kWhite;

// The SV field while a program runs, from the words of register 0x4762.. (W0 selects the
// content): "0" + pattern + "-" + two-digit step; the set value (`shownSetValue` with
// `decimals`); or the remaining time "hh:mm:ss". Any other W0 gives an empty text.
std::string ProgramInfoText(std::span<const std::uint16_t> words, std::int64_t shownSetValue, int decimals);

// "CT1= 12.5 A"
std::string HeaterCurrentText(int number, std::uint32_t tenthsOfAmpere);
// "Rm= 10.250mA" for remote types 0 and 1 (current), "V" otherwise.
std::string RemoteInputText(std::uint32_t thousandths, int remoteType);

}  // namespace korvan::monitor
