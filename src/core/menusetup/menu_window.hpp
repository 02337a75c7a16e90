#pragma once
// The RX7 menu editor (TLevelAndHide): one item read and written on its own, the table of all
// 93 items read and written through the monitor engine, the edit box that changes one item of the
// table, and the "*.m$s" file. It has no port of its own and lives for the run.
#include <functional>
#include <optional>
#include <string>

#include "files/file_host.hpp"
#include "menusetup/menu_set.hpp"
#include "menusetup/menu_transfer.hpp"
#include "monitor/monitor_engine.hpp"
#include "ui/view_model.hpp"

namespace korvan::menusetup {

inline constexpr const char* kMenuCaption = "选单设定";
inline constexpr const char* kNoRx7Text = "请先连接并选取 RX7 监控机台";
inline constexpr const char* kTransferStoppedCaption = "传输中断";

class MenuLogic {
public:
    MenuLogic(monitor::MonitorEngine& engine, files::FileHost& host);
    ~MenuLogic();
    MenuLogic(const MenuLogic&) = delete;
    MenuLogic& operator=(const MenuLogic&) = delete;

    static const ui::ControlTable& Controls();
    ui::ViewModel& view() { return view_; }
    const ui::ViewModel& view() const { return view_; }
    const MenuSet& menuSet() const { return set_; }
    bool busy() const { return transfer_.busy(); }
    const monitor::TransferRunner& transfer() const { return transfer_; }
    std::function<void()> onClose;

    // ---- handlers ----
    void FormShow();
    void MenuNumberChange(const std::string& text);
    void LoadMenuInfoBtnClick();
    void MenuLevelBoxChange(int index);
    void MenuHideBoxChange(int index);
    void LoadAllMenuInfoBtnClick();
    void UploadAllMenuBtnClick();
    // "取消" beside the bar: the read or write of all items stops between two items.
    void MenuCancelBtnClick();
    void MenuTableClick(int column, int row);
    // The radio buttons of the edit box: level 0..2, hide 0..1.
    void LevelChooseBtnClick(int level);
    void HideChooseBtnClick(int hide);
    void MEditOKBtnClick();
    void MReadFBtnClick();
    void MSaveFBtnClick();
    void RetBtnClick();

private:
    std::optional<int> typedCode() const;
    bool rx7Ready();
    void showBar(const char* caption, ui::Rgb color);
    // The bar's label says how the transfer ended; 取消 disables.
    void showEnd();
    void refreshItem(int item);
    void refreshTable();
    void loaded(const MenuSet& set);
    void writeSingle(std::uint16_t reg, int value);
    void checkRadios(std::optional<int> level, std::optional<int> hide);

    monitor::MonitorEngine& engine_;
    files::FileHost& host_;
    ui::ViewModel view_;
    MenuTransfer transfer_;
    MenuSet set_;
    std::optional<int> selected_;
};

}  // namespace korvan::menusetup
