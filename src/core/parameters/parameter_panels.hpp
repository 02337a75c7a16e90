#pragma once
// The logic of the parameter panel: the decoders of the parameter steps (15..32, the factory
// steps 25 and 26 included) that fill each station's parameter record and the panel's controls,
// the visibility and enable rules that follow the family, the control mode and the outputs, and
// the edits that write a changed parameter through the monitor's single pending write.
//
// It plugs into the monitor engine as its hooks; the GUI forwards the panel's events here and the
// command line uses the same calls without a window.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "monitor/monitor_engine.hpp"
#include "family/catalogue.hpp"
#include "shell/panel_settings.hpp"
#include "parameters/protection.hpp"

namespace korvan::parameters {

inline constexpr std::size_t kParamCount = static_cast<std::size_t>(family::Param::StartPatternX) + 1;

// What a station's parameter steps read last: every parameter's value (sign-extended, scaled as
// its register holds it; an enumerated one as its item index) and the RX7 bit words.
struct ParameterRecord {
    std::array<std::optional<std::int32_t>, kParamCount> values{};
    std::array<std::uint16_t, 3> alarmOptionBits{};
    std::uint16_t outputInversionBits = 0;
    std::uint16_t extraFunctionBits = 0;
    std::array<std::optional<std::int32_t>, 7> pidSetValues{};  // per PID group 0..6

    std::optional<std::int32_t> get(family::Param p) const { return values[static_cast<std::size_t>(p)]; }
    void set(family::Param p, std::int32_t v) { values[static_cast<std::size_t>(p)] = v; }
};

// The outcome of a committed edit, for the command line and tests.
enum class EditOutcome {
    Queued,       // the write is in the pending slot
    DisplayOnly,  // the RX5 decimal point: the PC's display changed, nothing written
    ParseError,   // the text is not a number: nothing written, the panel reads again; `text` says why
    Refused,      // no register on the family, writing off, or out of range: `text` says why
    Ignored,      // not a control of the panel, or cancelled
};
struct EditResult {
    EditOutcome outcome = EditOutcome::Ignored;
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    std::string text;  // the refusal as the window shows it
};

class ParameterPanels : public monitor::MonitorHooks {
public:
    explicit ParameterPanels(monitor::MonitorEngine& engine);

    // ---- decoding (MonitorHooks) ----
    void parameterStep(int step, int station, std::span<const std::uint16_t> words) override;
    void limitedPanels(int station) override;
    void securityChanged(int station) override;

    // Run after step 19, in this order; also when a restricted RX5 is shown.
    void applyAlarmAndOutputVisibility();
    void applyEnableState();

    const ParameterRecord& record(int station) const { return records_[static_cast<std::size_t>(station & 3)]; }
    // How many full parameter reads of the selected station have ended (the last step of its
    // family decoded), so that a caller can wait for the next one.
    int completedReads() const { return completedReads_; }

    // ---- editing ----
    // Enter in a number edit: the edit's text as the view model holds it.
    EditResult RangeHiKeyPress(const std::string& control);
    // A combo box's list closed with item `index` (CtrlSetCloseUp; PIDitemX: PIDSetCloseUp).
    EditResult CtrlSetCloseUp(const std::string& control, int index);
    // A click on an option panel (ALMX1SbyPLClick, Exec8PLClick, Out1InvPLClick).
    EditResult OptionPanelClick(const std::string& panel);
    // The question before a factory command ("ClearBt1", "ClearBt2"); empty for other names.
    static std::string factoryQuestion(const std::string& button);
    // The user confirmed the factory command.
    EditResult ClearBt1Click(const std::string& button);

    // The settings (codes of the hidden entry field, factory word); the engine gets the word too.
    void setSettings(const shell::PanelSettings& settings);
    const shell::PanelSettings& settings() const { return settings_; }
    Protection& protection() { return protection_; }

private:
    const monitor::MonitorState& state() const { return engine_.state(); }
    const monitor::StationState& station(int s) const { return state().stations[static_cast<std::size_t>(s & 3)]; }
    ui::ViewModel& view() { return engine_.view(); }
    ParameterRecord& rec(int s) { return records_[static_cast<std::size_t>(s & 3)]; }

    void decodeParameterStep(int step, int s, std::span<const std::uint16_t> w);
    void decodeFactoryStep(int step, int s, std::span<const std::uint16_t> w);
    void stationWords(int step, int s, std::span<const std::uint16_t> w);
    void showExtraFunctions(int s, std::uint32_t bits);
    void showOutputConfiguration(int s);
    void showControl(int s, const char* control, family::Param p);
    void showControlMode(int s);
    void showRx7Step(int step, int s, std::span<const std::uint16_t> w);
    void applyFamilyControls();
    void endOfStep(int step, int s);
    // Says why the edit of `control` was refused (`result`) beside the panel's fields.
    EditResult refuse(const std::string& control, EditResult result);
    EditResult arm(family::Param p, std::int32_t value, bool checkPermission, bool isComWrite);

    monitor::MonitorEngine& engine_;
    std::array<ParameterRecord, monitor::kStationCount> records_{};
    int completedReads_ = 0;
    shell::PanelSettings settings_;
    Protection protection_;
};

// Shows `name` in front of the controls that share its place and hides those.
void BringToFront(ui::ViewModel& view, std::string_view name);

// A controller's firmware version as its number alone ("1.10"), as parameter files carry it; the
// panel shows it after its caption.
std::string FirmwareVersionNumber(std::uint32_t version);

}  // namespace korvan::parameters
