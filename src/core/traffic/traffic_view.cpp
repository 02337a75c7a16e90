/*
 * Keeps the traffic window's table in step with the traffic log. The log calls recorded() or
 * cleared(), and these only mark the view dirty and note new stations; refresh() or a window
 * handler then calls render() to rebuild the rows. render() walks the log from the newest frame
 * back, keeps the last kShownRows frames that pass the station and outcome filters, and writes
 * rows, row colours and a count into the view model. The station combo is rebuilt from
 * seenStations_ when a new station appears or after Clear. save() writes every passing frame
 * through the same passes() test.
 */
#include "traffic/traffic_view.hpp"

#include <vector>

#include "files/save_file.hpp"
#include "text/language.hpp"

namespace korvan::traffic {
namespace {

using ui::Kind;
namespace colors = ui::colors;

constexpr const char* kPause = "暂停";
constexpr const char* kResume = "继续";
constexpr const char* kAllStations = "全部站号";
// What an engineer reads first comes first; the bytes last, since they run long.
constexpr const char* kHeader = "时间\t方向\t站号\t结果\t含义\t文本\t十六进制";

// Lays the tool buttons and filters along row 0 of the tool panel, with x counting the columns,
// and puts the table below on row 1. The outcome combo's items must keep the order of
// OutcomeFilter, because OutcomeFilterSelect casts the index straight to it. The table starts with
// only the header row, which sets its columns.
ui::ControlTable MakeControls() {
    ui::ControlTable t;
    ui::Add(t, "PTraffic", Kind::Body, "", {}, "通讯记录");
    ui::Add(t, "TrafficTools", Kind::Panel, "PTraffic", {0, 0});
    int x = 0;
    ui::Add(t, "PauseBt", Kind::Button, "TrafficTools", {x++, 0}, kPause);
    ui::Add(t, "ClearBt", Kind::Button, "TrafficTools", {x++, 0}, "清除");
    ui::Add(t, "StationLb", Kind::Label, "TrafficTools", {x++, 0}, "站号");
    ui::ControlDef& station = ui::Add(t, "StationFilter", Kind::Combo, "TrafficTools", {x++, 0});
    station.initial.items = {kAllStations};
    station.initial.index = 0;
    ui::Add(t, "OutcomeLb", Kind::Label, "TrafficTools", {x++, 0}, "结果");
    ui::ControlDef& outcome = ui::Add(t, "OutcomeFilter", Kind::Combo, "TrafficTools", {x++, 0});
    outcome.initial.items = {"全部", "应答", "超时", "校验错误", "异常", "其它错误", "所有错误"};
    outcome.initial.index = 0;
    ui::Add(t, "SaveTextBt", Kind::Button, "TrafficTools", {x++, 0}, "存为文本...");
    ui::Add(t, "SaveCsvBt", Kind::Button, "TrafficTools", {x++, 0}, "存为CSV...");
    ui::Add(t, "TrafficCount", Kind::Label, "TrafficTools", {x++, 0}, "");
    ui::ControlDef& rows = ui::Add(t, "TrafficRows", Kind::Table, "PTraffic", {0, 1});
    rows.initial.items = {kHeader};
    rows.width = 900;
    rows.height = 0;
    return t;
}

// A request is navy whatever its verdict. A reply takes the colour of its verdict, and broadcasts
// and records with no verdict fall through to gray.
ui::Rgb RowColor(const TrafficRecord& r) {
    if (r.direction == Direction::Sent) return colors::kNavy;
    switch (r.verdict) {
    case Verdict::Reply: return colors::kGreen;
    case Verdict::Timeout: return colors::kRed;
    case Verdict::CheckError: return 0xC06000;
    case Verdict::Exception: return colors::kFuchsia;
    case Verdict::Fault: return colors::kMaroon;
    case Verdict::Broadcast:
    case Verdict::None: break;
    }
    return colors::kGray;
}

// Builds one table row in the column order of kHeader. A station of -1 shows as "--". The outcome
// and meaning pass through ShownWords, while the text and hex go as recorded.
std::string Row(const TrafficRecord& r) {
    return ClockText(r.timeMs) + "\t" + DirectionArrow(r.direction) + "\t" +
           (r.station < 0 ? std::string("--") : std::to_string(r.station)) + "\t" + ShownWords(r.outcome) + "\t" +
           ShownWords(r.meaning) + "\t" +
           r.text + "\t" + r.hex;
}

// AnyError counts Timeout, CheckError, Exception and Fault. A broadcast is not an error, and None
// marks a request's own record. The return after the switch covers a value outside the enum.
bool OutcomePasses(TrafficView::OutcomeFilter filter, Verdict v) {
    using F = TrafficView::OutcomeFilter;
    switch (filter) {
    case F::All: return true;
    case F::Replies: return v == Verdict::Reply;
    case F::Timeouts: return v == Verdict::Timeout;
    case F::CheckErrors: return v == Verdict::CheckError;
    case F::Exceptions: return v == Verdict::Exception;
    case F::OtherErrors: return v == Verdict::Fault;
    case F::AnyError: return v != Verdict::Reply && v != Verdict::Broadcast && v != Verdict::None;
    }
    return true;
}

}  // namespace

// Collects the stations already in the log before subscribing, so the combo lists them at once.
// Since dirty_ starts true, refresh() renders straight away.
TrafficView::TrafficView(TrafficLog& log) : log_(log), view_(Controls()) {
    for (const TrafficRecord& r : log_.records()) seenStations_.insert(r.station);
    stationsChanged_ = true;
    log_.addListener(this);
    refresh();
}

// Unsubscribes so the log does not call back into a destroyed view.
TrafficView::~TrafficView() { log_.removeListener(this); }

// Built once, on first use, and shared by every view.
const ui::ControlTable& TrafficView::Controls() {
    static const ui::ControlTable table = MakeControls();
    return table;
}

// Called for each new frame. It only marks the view dirty and leaves the table work to the next
// refresh(). A station not seen before, -1 included, flags the combo for rebuilding;
// renderStationFilter skips -1.
void TrafficView::recorded(const TrafficRecord& record) {
    dirty_ = true;
    if (seenStations_.insert(record.station).second) stationsChanged_ = true;
}

// Calls render() even when pausing so the station combo still catches up; with paused_ set,
// render() stops before the rows. Setting dirty_ makes the rows rebuild on resume with everything
// that came while paused.
void TrafficView::PauseBtClick() {
    paused_ = !paused_;
    view_.setText("PauseBt", paused_ ? kResume : kPause);
    dirty_ = true;
    render();
}

// Forgets the seen stations and the chosen station, so renderStationFilter sets the combo back to
// all stations.
void TrafficView::ClearBtClick() {
    log_.clear();
    seenStations_.clear();
    stationsChanged_ = true;
    station_ = -1;
    render();
}

// Index 0 means all stations. Any other index reads the station number back from the item's text,
// so item "7" sets station_ to 7. An index past the items also means all stations, and a negative
// index selects item 0.
void TrafficView::StationFilterSelect(int index) {
    const auto& items = view_["StationFilter"].items;
    station_ = index <= 0 || index >= static_cast<int>(items.size()) ? -1 : std::stoi(items[static_cast<std::size_t>(index)]);
    view_.setIndex("StationFilter", index < 0 ? 0 : index);
    render();
}

// An index outside the filter's range falls back to All. This relies on the combo's items being in
// OutcomeFilter's order.
void TrafficView::OutcomeFilterSelect(int index) {
    if (index < 0 || index > static_cast<int>(OutcomeFilter::AnyError)) index = 0;
    outcome_ = static_cast<OutcomeFilter>(index);
    view_.setIndex("OutcomeFilter", index);
    render();
}

// A request goes with its reply: it passes the outcome filter by the reply that follows it.
bool TrafficView::passes(std::size_t i) const {
    const auto& records = log_.records();
    const TrafficRecord& r = records[i];
    // With a station chosen, a frame of another station is kept only if it is a reply directly
    // after a frame of that station. For example, a reply whose bytes name another address, or
    // none, still shows under the station its request went to.
    if (station_ >= 0 && r.station != station_) {
        // A reply from another address still belongs to the request it answers.
        const bool replyToStation = r.direction == Direction::Received && i > 0 && records[i - 1].station == station_;
        if (!replyToStation) return false;
    }
    // A reply is judged by its own verdict and a request by the record right after it. A request
    // with no reply after it yet passes every outcome filter except All.
    if (outcome_ == OutcomeFilter::All) return true;
    if (r.direction == Direction::Received) return OutcomePasses(outcome_, r.verdict);
    return i + 1 < records.size() && records[i + 1].direction == Direction::Received &&
           OutcomePasses(outcome_, records[i + 1].verdict);
}

void TrafficView::refresh() {
    if (paused_ || !dirty_) return;
    render();
}

// Rebuilds the station combo first, even while paused. The rows, by contrast, stay as they are
// until the pause ends.
void TrafficView::render() {
    if (stationsChanged_) renderStationFilter();
    if (paused_) return;
    dirty_ = false;
    const auto& records = log_.records();
    // The newest frames that pass, found from the end.
    std::vector<std::size_t> shown;
    std::size_t passing = 0;
    // Walks i from size-1 down to 0 without the unsigned index wrapping. The whole log is scanned
    // so that the passing count is complete, but only the first kShownRows found, which are the
    // newest, are kept.
    for (std::size_t i = records.size(); i-- > 0;) {
        if (!passes(i)) continue;
        ++passing;
        if (shown.size() < kShownRows) shown.push_back(i);
    }
    // The header stays the first row because the table takes its columns from it. Its black tint
    // keeps tints aligned with rows. The shown indices were collected newest first, so they are
    // read in reverse to put the newest row at the bottom.
    std::vector<std::string> rows{kHeader};
    std::vector<ui::Rgb> tints{colors::kBlack};
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        rows.push_back(Row(records[*it]));
        tints.push_back(RowColor(records[*it]));
    }
    view_.setItems("TrafficRows", std::move(rows));
    view_.setItemColors("TrafficRows", std::move(tints));
    // For example, 1200 frames in the log with 800 passing reads as 1200 in all, 800 matching, the
    // last 500 shown.
    view_.setText("TrafficCount", "共 " + std::to_string(records.size()) + " 帧, 符合 " + std::to_string(passing) +
                                      " 帧, 显示最后 " + std::to_string(shown.size()) + " 帧");
}

// Lists the non-negative stations in ascending order, as std::set keeps them, after the
// all-stations item. It reselects station_ if that station is still listed; if it is gone, or none
// was chosen, the filter falls back to all stations.
void TrafficView::renderStationFilter() {
    stationsChanged_ = false;
    std::vector<std::string> items{kAllStations};
    int index = 0;
    for (int s : seenStations_) {
        if (s < 0) continue;
        if (s == station_) index = static_cast<int>(items.size());
        items.push_back(std::to_string(s));
    }
    if (index == 0) station_ = -1;
    view_.setItems("StationFilter", std::move(items));
    view_.setIndex("StationFilter", index);
}

// Writes every passing frame, oldest first, not only the rows on screen, and whether paused or
// not. CSV lines end in CR LF; text lines end in LF and go through text::Localize. An empty return
// means success; otherwise the message names what SaveStreamed reported.
std::string TrafficView::save(const std::string& path, bool csv) const {
    const auto failed = files::SaveStreamed(path, [&](std::ostream& out) {
        if (csv) out << CsvHeader() << "\r\n";
        const auto& records = log_.records();
        for (std::size_t i = 0; i < records.size(); ++i)
            if (passes(i)) out << (csv ? FormatCsv(records[i]) + "\r\n" : text::Localize(FormatLine(records[i])) + "\n");
        return true;
    });
    return failed ? "无法写入文件: " + *failed : std::string();
}

}  // namespace korvan::traffic
