#pragma once
// The ramp/soak program editor (TRampSoak): the program table of the selected station's family,
// the edit box that changes one cell, the preview curve, reading and writing the whole set through
// the monitor engine, and the "*.r$s" file. It has no port of its own; it lives for the run and
// keeps one program set per family, so that showing it for a station of the other family neither
// loses a set nor offers to write it into a controller it does not fit.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_host.hpp"
#include "monitor/monitor_engine.hpp"
#include "monitor/trend_history.hpp"
#include "rampsoak/program_curve.hpp"
#include "rampsoak/program_position.hpp"
#include "rampsoak/program_set.hpp"
#include "rampsoak/program_transfer.hpp"
#include "ui/view_model.hpp"

namespace korvan::rampsoak {

inline constexpr const char* kRampSoakCaption = "程序规划";
// The caption of a transfer that ended before its end (failed, cancelled, abandoned).
inline constexpr const char* kTransferStoppedCaption = "传输中断";
// Read or write asked for with no identified station selected.
inline constexpr const char* kNoStationText = "请先连接并选取监控机台";
inline constexpr const char* kSaveCaption = "另存新檔";

// The PV of the station running a program, one sample a second, placed on the curve's time axis.
struct PvSample {
    double minutes;
    int tenths;
};

class RampSoakLogic : private monitor::MonitorObserver {
public:
    RampSoakLogic(monitor::MonitorEngine& engine, files::FileHost& host);
    ~RampSoakLogic();
    RampSoakLogic(const RampSoakLogic&) = delete;
    RampSoakLogic& operator=(const RampSoakLogic&) = delete;

    static const ui::ControlTable& Controls();
    ui::ViewModel& view() { return view_; }
    const ui::ViewModel& view() const { return view_; }

    ProgramFamily family() const { return family_; }
    const ProgramSet& programSet() const { return sets_[Slot(family_)]; }
    bool loaded() const { return loaded_[Slot(family_)]; }
    bool busy() const { return transfer_.busy(); }
    const monitor::TransferRunner& transfer() const { return transfer_; }
    const Curve& curve() const { return curve_; }
    int curveWidth() const;
    // The actual PV of the selected station's running program, from the monitor's trend history
    // (empty when none runs). Placed by where the controller says its program is, when it says so;
    // else by when the program was first seen running.
    const std::vector<PvSample>& actual() const { return actual_; }
    // The monitor's history of every station's PV; without it no PV is drawn.
    void setHistory(const monitor::TrendHistory* history);
    // The window closes (RetBt); it stays in memory with its sets.
    std::function<void()> onClose;

    // ---- handlers ----
    // Lays the window out for the family of the selected station; the sets are kept.
    void FormShow();
    void ReadSBtClick();
    void WrBtClick();
    // "取消" beside the bar: the transfer stops between two items.
    void CancelBtPClick();
    // ProgStart or ProgStartStep changed: their item indexes.
    void ProgStartChange(int startProgram, int startStep);
    void EditPBtClick();
    void ProgTableClick(int column, int row);
    // The editors as the user changes them (no cell changes until applied).
    void MaxStepChange(int index);
    void StepLinkChange(int index);
    void SPEditChange(const std::string& text);
    void SPEditKeyPress(char key);  // Enter applies
    void TimeHourChange(int index);
    void TimeMinChange(const std::string& text);
    void POKBtClick();
    void ReadFBtClick();
    void SaveFBtClick();
    void RetBtClick();

private:
    void reading(const monitor::Reading& reading) override;
    void traceFromHistory();
    void showPosition(const monitor::TrendSample* newest);
    static std::size_t Slot(ProgramFamily f) { return f == ProgramFamily::Large ? 0 : 1; }
    ProgramSet& set() { return sets_[Slot(family_)]; }
    void layout(ProgramFamily family);
    bool stationReady();
    void startTransfer(const char* caption, ui::Rgb color);
    void transferEnded();
    void applyEnabling();
    void refreshTable();
    void redrawCurve();
    void selectCell(int column, int row);
    void loadEditor();
    void apply();
    void loadSet(const ProgramSet& set);
    void writeFile(const std::string& path);

    monitor::MonitorEngine& engine_;
    files::FileHost& host_;
    ui::ViewModel view_;
    ProgramTransfer transfer_;
    ProgramFamily family_ = ProgramFamily::Large;
    std::array<ProgramSet, 2> sets_{};
    std::array<bool, 2> loaded_{};
    Curve curve_;
    bool editing_ = false;
    int column_ = 1;
    int row_ = 1;
    Cell cell_;
    monitor::Subscription subscription_;
    const monitor::TrendHistory* history_ = nullptr;
    std::vector<PvSample> actual_;
    double runMinutes_ = 0;        // how long the newest run has been seen
    int tracedStation_ = -1;       // the trace is of this station's history up to this sample
    std::int64_t tracedMs_ = -1;
};

}  // namespace korvan::rampsoak
