/*
 * Offers the journal's unfinished write transfers when readings arrive: reading looks up entries
 * for the port and the station's address, told_ keeps each formatted line so it is offered once a
 * run, and offer either shows the notice with a hint of where to repeat the write or asks whether
 * to write the file again.
 */
#include "paramset/unfinished_transfers.hpp"

#include "journal/transfer_journal.hpp"

namespace korvan::paramset {
namespace {

constexpr const char* kCaption = "未完成的传输";
constexpr const char* kWriteAgain = "是否从该档案重新写入 ?";

}  // namespace

std::string RepeatHint(journal::Kind kind) {
    switch (kind) {
        case journal::Kind::ProgramWrite: return "请由 参数 > 过程控制规划 重新写入";
        case journal::Kind::MenuWrite: return "请由 参数 > 选单阶层及隐藏设定 重新写入";
        case journal::Kind::Broadcast: return "请由 档案 > 开启旧档 载入参数档后, 以 参数 > 广播写入 重新写入";
        case journal::Kind::FirmwareUpdate: return "请由 程序集 > 轫体更新程序 重新更新 (控制器在更新程序中时, 勾选 恢复更新)";
        // Download leaves the switch for the final return, the hint for a parameter set download.
        case journal::Kind::Download: break;
    }
    return "请由 档案 > 开启旧档 载入参数档后, 以 参数 > 参数值写入监控机台 重新写入";
}

UnfinishedTransfers::UnfinishedTransfers(monitor::MonitorEngine& engine, ParameterSets& sets, ParameterSetsHost& host)
    : engine_(engine), sets_(sets), host_(host), subscription_(engine.subscribe(*this)) {}

void UnfinishedTransfers::reading(const monitor::Reading& reading) {
    if (!engine_.journal()) return;
    for (const journal::Entry& e : journal::EntriesFor(*engine_.journal(), engine_.portName(), reading.address))
        if (told_.insert(journal::FormatLine(e)).second) offer(e, reading.station);
}

void UnfinishedTransfers::offer(const journal::Entry& entry, int station) {
    const std::string text = journal::NoticeText(entry);
    const bool parameterSet = entry.kind == journal::Kind::Download || entry.kind == journal::Kind::Broadcast;
    // A program, menu or firmware entry, or a set transfer without a file, can only be told, not
    // started again.
    if (!parameterSet || entry.file.empty()) {
        host_.message(text + "\n" + RepeatHint(entry.kind), kCaption);
        return;
    }
    host_.ask(text + "\n" + kWriteAgain, kCaption, ParameterSetsHost::Buttons::YesNo,
              [this, entry, station](bool yes) {
                  const monitor::MonitorState& state = engine_.state();
                  // The answer comes later, so connection, address and idleness are checked again
                  // when it arrives; a station slot now holding another address gets nothing.
                  if (!yes || !state.connected(station) || sets_.busy()) return;
                  if (state.stations[static_cast<std::size_t>(station)].stationAddress != entry.address) return;
                  if (state.selectedStation != station) engine_.Adr0LbClick(station);
                  if (sets_.openFile(entry.file)) sets_.DOWNLOAD1Click(entry.kind == journal::Kind::Broadcast);
              });
}

}  // namespace korvan::paramset
