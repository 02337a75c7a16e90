/*
 * Decides from the RX7 option word and heat/cool mode which option boards are fitted, and shows or
 * hides their controls on the parameter panel and on a station's row. Both Show functions walk the
 * same option table through Fitted.
 */
#include "monitor/hardware_options.hpp"

#include <string>

namespace korvan::monitor {

namespace {

constexpr int kAlarmOutput2Modes = 4;  // heat/cool modes from here on have no output 2

// clang-format off
constexpr HardwareOption kOptions[] = {
    // bit  output 2   panel                       station view
    {0, false, {"CT1PL", "CT1MX"},          "CT1Dev"},
    {1, false, {nullptr, nullptr},          "RemoteDev"},
    {2, false, {"Evt1MXLb", "Evt1MX"},      "EV1LED"},
    {3, true,  {"CT2PL", "CT2MX"},          "CT2Dev"},
    {4, false, {"Exec8PL", nullptr},        nullptr},
    {5, false, {"Evt2MXLb", "Evt2MX"},      "EV2LED"},
    {8, false, {"Evt3MXLb", "Evt3MX"},      "EV3LED"},
};
// clang-format on

}  // namespace

std::span<const HardwareOption> HardwareOptions() { return kOptions; }

// Example: option word 0x09 (bits 0 and 3) with mode 5 fits CT1, but not CT2, whose board needs a
// mode below 4.
bool Fitted(const HardwareOption& option, std::uint32_t optionWord, std::uint32_t heatCoolMode) {
    if ((optionWord >> option.bit & 1) == 0) return false;
    return !option.notWithAlarmOutput2 || heatCoolMode < kAlarmOutput2Modes;
}

void ShowPanelOptions(ui::ViewModel& view, std::uint32_t optionWord, std::uint32_t heatCoolMode) {
    for (const HardwareOption& option : kOptions)
        for (const char* control : option.panelControls)
            if (control) view.setVisible(control, Fitted(option, optionWord, heatCoolMode));
}

// Controls are named by appending the station, e.g. "CT1Dev2". Bit 4 has no station control, so on
// its own it never shows the row.
void ShowStationOptions(ui::ViewModel& view, int station, std::uint32_t optionWord, std::uint32_t heatCoolMode) {
    bool any = false;
    for (const HardwareOption& option : kOptions) {
        if (!option.stationControl) continue;
        const bool fitted = Fitted(option, optionWord, heatCoolMode);
        view.setVisible(option.stationControl + std::to_string(station), fitted);
        any = any || fitted;
    }
    view.setVisible("StatusPl" + std::to_string(station), any);
}

}  // namespace korvan::monitor
