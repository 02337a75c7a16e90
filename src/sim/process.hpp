#pragma once
// The process a simulated controller regulates: a heated (or cooled) load whose temperature
// follows a first-order lag toward what the controller drives it to, with a little deterministic
// noise on the measurement. The model is evaluated in closed form from one request to the next, so
// it needs no timer of its own: the controller brings it up to the bus clock whenever it answers.
#include <array>
#include <cstdint>
#include <optional>

namespace korvan::sim {

// What an alarm mode watches (the value tables of the families map their mode indexes onto these).
enum class AlarmKind : std::uint8_t {
    Off,
    DeviationBand,  // PV above SV + high or below SV - low
    DeviationHigh,
    DeviationLow,
    InsideBand,     // PV within SV - low .. SV + high
    AbsoluteBand,   // PV above high or below low
    AbsoluteHigh,
    AbsoluteLow,
    StandbyBand,    // as the deviation alarms, but only once PV has been inside the band after a start
    StandbyHigh,
    StandbyLow,
};

enum class OutputRole : std::uint8_t { None, Heat, Cool };
enum class ControlMode : std::uint8_t { Automatic, OnOff, Manual };

// Everything the controller's settings say about the process, in the controller's own scale:
// temperatures in tenths of a degree, outputs in tenths of a percent.
struct ProcessInputs {
    bool running = true;
    ControlMode mode = ControlMode::Automatic;
    std::array<OutputRole, 2> roles{OutputRole::Heat, OutputRole::None};
    double setValue = 1000;
    std::array<double, 2> manual{0, 0};
    double hysteresis = 10;
    struct Alarm {
        AlarmKind kind = AlarmKind::Off;
        double high = 0;
        double low = 0;
    };
    std::array<Alarm, 3> alarms{};
};

class ProcessModel {
public:
    static constexpr double kTimeConstantMs = 20000.0;
    static constexpr double kAmbient = 250.0;      // 25.0 degrees
    static constexpr double kFullScale = 5000.0;   // what 100 % output holds above (or below) ambient
    static constexpr double kAutoTuningMs = 120000.0;
    static constexpr double kNoiseTenths = 0.3;    // below half a digit: a steady PV stays steady

    void setSpeed(double factor) { speed_ = factor > 0 ? factor : 1.0; }
    double speed() const { return speed_; }
    void setNoise(std::uint64_t seed, double amplitudeTenths);

    // Runs the process from the previous call to nowMs (bus clock) under `in`, which held over the
    // whole interval. The first call only starts the clock. Returns true when auto-tuning ended.
    bool advance(std::int64_t nowMs, const ProcessInputs& in);
    // Outputs and alarms for `in` at the present PV, with no time passing and the clock not started.
    void settle(const ProcessInputs& in);

    void startAutoTuning();
    void stopAutoTuning() { tuningLeftMs_.reset(); }
    bool autoTuning() const { return tuningLeftMs_.has_value(); }

    double pv() const { return pv_; }
    void setPv(double tenths);
    // The measured PV in tenths: the true value plus noise, rounded.
    int pvWord() const;
    double output(int index) const { return outputs_[index & 1]; }
    bool alarm(int index) const { return alarms_[static_cast<std::size_t>(index) % 3]; }
    double peakHigh() const { return peakHigh_; }
    double peakLow() const { return peakLow_; }
    int coldJunctionWord() const;  // tenths of a degree at the terminals
    double processMs() const { return processMs_; }

private:
    void updateOutputs(const ProcessInputs& in, double target);
    void updateAlarms(const ProcessInputs& in);
    double noise(std::uint64_t channel) const;

    double speed_ = 1.0;
    std::uint64_t seed_ = 0;
    double noiseAmplitude_ = kNoiseTenths;
    std::optional<std::int64_t> lastMs_;
    double processMs_ = 0;
    double pv_ = kAmbient;
    std::array<double, 2> outputs_{0, 0};
    std::array<bool, 2> onOffState_{false, false};
    std::array<bool, 3> alarms_{false, false, false};
    std::array<bool, 3> standbyArmed_{false, false, false};
    double peakHigh_ = kAmbient;
    double peakLow_ = kAmbient;
    std::optional<double> tuningLeftMs_;
};

}  // namespace korvan::sim
