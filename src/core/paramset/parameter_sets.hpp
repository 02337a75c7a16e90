#pragma once
// The monitor window's File and 参数 menus: the PC's parameter image, filled by an upload of the
// selected station or from a parameter file, written back to the selected station or broadcast to
// every controller on the line, saved to a file; the progress bar and its label; after a
// broadcast, a read-back of every connected station compared with what was written; the
// comparison of the image with the selected controller.
//
// Everything the user is asked or told goes through the host, asynchronously: a question's answer
// comes back as a call, never by waiting.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_engine.hpp"
#include "paramset/set_document.hpp"
#include "paramset/transfer_work.hpp"
#include "serial/scheduler.hpp"

namespace korvan::paramset {

class ParameterSetsHost {
public:
    virtual ~ParameterSetsHost() = default;
    // A message box; an empty caption is the program's name.
    virtual void message(const std::string& text, const std::string& caption) = 0;
    enum class Buttons { YesNo, OkCancel };
    // A question; `answer` is called with true for Yes or OK (and not at all when the window goes).
    virtual void ask(const std::string& text, const std::string& caption, Buttons buttons,
                     std::function<void(bool yes)> answer) = 0;
    // The open or save dialog with the parameter file filter; `chosen` only when a file was chosen.
    enum class Dialog { Open, Save };
    virtual void chooseFile(Dialog dialog, const std::string& filter, std::function<void(const std::string& path)> chosen) = 0;
};

// One station's read-back after a broadcast.
struct StationCheck {
    int station = 0;
    int address = 0;
    bool read = false;                        // false: the station went before its set was read
    bool otherFamily = false;                 // not of the family the set was written for
    std::vector<ItemDifference> differences;  // empty: every written item reads back the same
};
// The text of a verification result, one line per station and per differing item.
std::string checkReport(const std::vector<StationCheck>& checks);

class ParameterSets {
public:
    ParameterSets(monitor::MonitorEngine& engine, serial::Scheduler& scheduler, ParameterSetsHost& host);
    ~ParameterSets();
    ParameterSets(const ParameterSets&) = delete;
    ParameterSets& operator=(const ParameterSets&) = delete;

    // ---- menu handlers ----
    void UPLOAD1Click();
    // DOWNLOAD1 (false) and WRITEALL (true).
    void DOWNLOAD1Click(bool broadcast);
    void OPEN1Click();
    void SAVE1Click();
    void SAVEAS1Click();
    // "与监控机台比较": reads the selected station's set and shows how it differs from the image.
    void COMPARE1Click();
    // The image's set as a table for spreadsheet programs (CSV) or as a printable report (HTML).
    void EXPORTCSV1Click();
    void REPORT1Click();
    // "取消" beside the progress bar: the running upload, download or broadcast stops between two
    // items (a read-back after a broadcast stops with it).
    void ProgressCancelClick();

    // The paths the dialogs gave (also what the command line and tests call directly). openFile is
    // true when the file's set is the image now.
    bool openFile(const std::string& path);
    void saveAs(const std::string& path);
    // Writes the set's table (CSV) or report (HTML, `date` shown in it); false after "储存档案失败".
    bool exportTable(const std::string& path, bool html, const std::string& date);

    // The window was reset (shown anew): the file name is forgotten, the image stays but its
    // byte-slot trailer loses its model field, and the menus wait for the next upload or load.
    void reset();

    // Reads every connected station back and compares it with the image (after a broadcast, when
    // the user agrees); `done` gets the result, which is also shown.
    void verifyStations(std::function<void(const std::vector<StationCheck>&)> done = {});

    const ParameterImage& image() const { return image_; }
    bool busy() const { return upload_.active() || download_.active() || verifying_; }
    const monitor::TransferRunner& upload() const { return upload_; }
    const monitor::TransferRunner& download() const { return download_; }
    const std::string& fileName() const { return fileName_; }
    bool fileNamed() const { return fileNamed_; }

private:
    enum class UploadFor { Image, Compare, Verify };

    const monitor::StationState* selected() const;
    std::string versionText() const;
    bool startUpload();
    void showProgress(const char* caption, ui::Rgb color);
    // The label beside the bar says how the transfer ended; 取消 disables.
    void showEnd(const monitor::TransferOutcome& outcome);
    void setImageMenus(bool enabled);
    void startDownload(bool broadcast);
    void uploadDone(const ParameterImage& read);
    void verifyNext();
    void saveTo(const std::string& path);

    monitor::MonitorEngine& engine_;
    serial::Scheduler& scheduler_;
    ParameterSetsHost& host_;
    UploadWork upload_;
    DownloadWork download_;
    ParameterImage image_{};
    std::string fileName_;
    bool fileNamed_ = false;
    // The file the image was read from or saved to last; empty after an upload. A download records
    // it in the journal of unfinished transfers.
    std::string sourceFile_;
    UploadFor uploadFor_ = UploadFor::Image;
    // What the last download's plan depended on, for the check of a read-back.
    std::shared_ptr<StationFacts> lastFacts_ = std::make_shared<StationFacts>();

    // The read-back after a broadcast: the stations still to read and what was found.
    bool verifying_ = false;
    std::vector<int> verifyQueue_;
    std::vector<StationCheck> checks_;
    int verifyReturnTo_ = 0;
    int verifyStation_ = 0;  // the station being read
    int verifyAddress_ = 0;
    std::function<void(const std::vector<StationCheck>&)> verifyDone_;
    serial::TimerId pending_ = 0;
};

}  // namespace korvan::paramset
