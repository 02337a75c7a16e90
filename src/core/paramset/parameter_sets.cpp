/*
 * Runs the parameter-set menus of the monitor window on two transfer works registered with the
 * engine, one for uploads and one for downloads. Every upload ends in uploadDone, which either
 * fills the image, shows a comparison or adds to a post-broadcast read-back, depending on
 * uploadFor_. Downloads and broadcasts pass through host questions before downloadStart builds
 * their plan. After a broadcast, verifyNext reads each connected station in turn and reschedules
 * itself through the scheduler after every upload. The file menus load and save the 260-byte
 * parameter file and export CSV or HTML. busy() blocks each start while a transfer or read-back
 * runs.
 */
#include "paramset/parameter_sets.hpp"

#include <ctime>
#include <filesystem>

#include "family/family.hpp"
#include "files/save_file.hpp"
#include "monitor/transfer_bar.hpp"
#include "paramset/par_file.hpp"
#include "protocol/messages.hpp"
#include "text/csv.hpp"

namespace korvan::paramset {

namespace cat = korvan::family;
using monitor::WorkKind;

namespace {

// Captions of the menu items the progress label repeats.
constexpr const char* kUploadCaption = "读取监控机台设定值";
constexpr const char* kDownloadCaption = "参数值写入监控机台";
constexpr const char* kBroadcastCaption = "广播写入";
constexpr const char* kTransferStoppedCaption = "传输中断";
// Names of the label, bar and cancel control the shared transfer helpers update.
constexpr monitor::TransferBar kSetTransferBar{"ProgressLb", "ProgressBar", "ProgressCancel"};
// The read-back after a broadcast and the comparison with a controller.
constexpr const char* kVerifyQuestion = "广播写入完成, 是否读回各联机机台的参数并与计算机内存比对 ?";
constexpr const char* kCompareCaption = "与监控机台比较";
constexpr const char* kAllEqual = "参数全部相同";
constexpr const char* kNotRead = "未能读取参数";
constexpr const char* kOtherFamily = "机种不同, 未比对";
constexpr const char* kDiffering = "以下参数不同:";
constexpr const char* kWritten = "写入 ";
constexpr const char* kReadBack = ", 读回 ";
constexpr const char* kInImage = "计算机内存 ";
constexpr const char* kInController = ", 监控机台 ";

// The export dialogs' filters, in the form of the parameter file's.
constexpr const char* kCsvFilter = "CSV(*.csv)|*.CSV";
constexpr const char* kHtmlFilter = "HTML(*.html)|*.HTML";

// The menus that need a set in the image; they are switched together by setImageMenus.
constexpr int kMenusOfImage = 4;
const char* const kImageMenus[kMenusOfImage] = {"SAVE1", "SAVEAS1", "DOWNLOAD1", "WRITEALL"};

// Stations are shown counting from one: index 2 at address 17 gives the prefix, then "3 (", the
// column name and " 17): ".
std::string StationLine(const StationCheck& c) {
    return std::string(msg::kStationPrefix) + std::to_string(c.station + 1) + " (" + msg::kColumnAddress + " " +
           std::to_string(c.address) + "): ";
}

}  // namespace

// Each station gets one verdict, chosen in this order: not read, other family, all equal, or a
// list of the differing items, each on its own indented line with its written and read-back texts.
std::string checkReport(const std::vector<StationCheck>& checks) {
    std::string text;
    for (const StationCheck& c : checks) {
        text += StationLine(c);
        if (!c.read) text += kNotRead;
        else if (c.otherFamily) text += kOtherFamily;
        else if (c.differences.empty()) text += kAllEqual;
        else {
            text += kDiffering;
            for (const ItemDifference& d : c.differences)
                text += "\n    " + d.caption + ": " + kWritten + d.writtenShown + kReadBack + d.readShown;
        }
        text += "\n";
    }
    return text;
}

ParameterSets::ParameterSets(monitor::MonitorEngine& engine, serial::Scheduler& scheduler, ParameterSetsHost& host)
    : engine_(engine), scheduler_(scheduler), host_(host) {
    // Both works are registered with the engine here and unregistered in the destructor, so the
    // engine never holds a work of a destroyed object.
    engine_.setWork(WorkKind::ParameterUpload, &upload_);
    engine_.setWork(WorkKind::TransferItems, &download_);

    upload_.events.progress = [this](int permille) { engine_.view().setPosition("ProgressBar", permille); };
    // A stopped upload leaves the bar where it stood and reports how it ended, except during a
    // read-back.
    upload_.events.stopped = [this](const monitor::TransferOutcome& outcome) {
        // The bar stays where it stood; a read-back goes on with the next station unless cancelled.
        showEnd(outcome);
        if (uploadFor_ != UploadFor::Verify) return host_.message(monitor::OutcomeReport(outcome), kTransferStoppedCaption);
        // During a read-back, the stopped station is recorded as not read. A cancel empties the
        // queue, so verifyNext goes straight to the report. The next step runs from the scheduler
        // with no delay, not inside the stopping work's callback.
        checks_.push_back({verifyStation_, verifyAddress_, false, false, {}});
        if (outcome.end == monitor::TransferOutcome::End::Cancelled) verifyQueue_.clear();
        pending_ = scheduler_.schedule(0, [this] { verifyNext(); });
    };
    upload_.complete = [this](const ParameterImage& read) { uploadDone(read); };

    download_.events.progress = [this](int permille) { engine_.view().setPosition("ProgressBar", permille); };
    download_.events.stopped = [this](const monitor::TransferOutcome& outcome) {
        showEnd(outcome);
        host_.message(monitor::OutcomeReport(outcome), kTransferStoppedCaption);
    };
    // The progress caption tells a broadcast from a single download.
    download_.started = [this] {
        showProgress(download_.broadcast() ? kBroadcastCaption : kDownloadCaption, ui::colors::kRed);
    };
    // A finished download refreshes the panel and reports a failed journal record. For a
    // broadcast, it also offers the read-back, which starts only on Yes.
    download_.complete = [this] {
        showEnd(download_.outcome());
        engine_.requestPanelRefresh();
        // The set is written; only the record that would have told an interrupted run is missing.
        if (const std::string journal = monitor::JournalFailureText(download_.outcome()); !journal.empty())
            host_.message(journal, download_.broadcast() ? kBroadcastCaption : kDownloadCaption);
        if (!download_.broadcast()) return;
        host_.ask(kVerifyQuestion, kBroadcastCaption, ParameterSetsHost::Buttons::YesNo, [this](bool yes) {
            if (yes) verifyStations();
        });
    };
}

ParameterSets::~ParameterSets() {
    // Cancelling the scheduled verifyNext keeps a timer from calling into this object after it is
    // gone.
    scheduler_.cancel(pending_);
    engine_.setWork(WorkKind::ParameterUpload, nullptr);
    engine_.setWork(WorkKind::TransferItems, nullptr);
}

const monitor::StationState* ParameterSets::selected() const {
    const monitor::MonitorState& s = engine_.state();
    // Null without a selection or when the selected station is not connected, so every handler
    // that needs a station stops there.
    if (!s.hasSelection() || !s.connected(s.selectedStation)) return nullptr;
    return &s.stations[static_cast<std::size_t>(s.selectedStation)];
}

// The set's own trailer names its family; without a set, the selected station's layout is read,
// without a station the byte-slot one.
std::string ParameterSets::versionText() const {
    // The image's own trailer comes first; the selected station's model code is used only when the
    // image holds no set.
    if (const auto model = setModel(image_)) return modelVersionText(image_, *model);
    if (const monitor::StationState* s = selected()) return modelVersionText(image_, s->modelCode);
    return modelVersionText(image_, cat::imageLayout(cat::ImageKind::ByteSlots));
}

void ParameterSets::showProgress(const char* caption, ui::Rgb color) {
    monitor::ShowTransferStart(engine_.view(), kSetTransferBar, caption, color);
}

void ParameterSets::showEnd(const monitor::TransferOutcome& outcome) {
    monitor::ShowTransferEnd(engine_.view(), kSetTransferBar, outcome);
}

void ParameterSets::ProgressCancelClick() {
    upload_.cancel();
    download_.cancel();
}

// Disabling turns every image menu off. Enabling turns SAVE1 on only when a file name is known.
void ParameterSets::setImageMenus(bool enabled) {
    for (const char* item : kImageMenus) engine_.view().setEnabled(item, enabled);
    if (enabled) engine_.view().setEnabled("SAVE1", fileNamed_);
    for (const char* item : {"COMPARE1", "EXPORTCSV1", "REPORT1"}) engine_.view().setEnabled(item, enabled);
}

// ---- upload -------------------------------------------------------------------------------------

void ParameterSets::UPLOAD1Click() {
    const monitor::StationState* s = selected();
    if (!s || busy()) return;
    // Families whose upload needs communication writes require that setting to be exactly 1 on the
    // station.
    if (family::uploadNeedsCommWrite(s->modelCode) && s->commWriteEnabled != 1) {
        host_.message(msg::kEnableCommWriteFirst, "");
        return;
    }
    // Set before the start, so uploadDone knows where the read set goes.
    uploadFor_ = UploadFor::Image;
    // The progress label is shown only once the upload has actually started.
    if (!startUpload()) return;
    showProgress(kUploadCaption, ui::colors::kGreen);
}

void ParameterSets::COMPARE1Click() {
    const monitor::StationState* s = selected();
    // A comparison needs a set in the image to compare with.
    if (!s || busy() || !setModel(image_)) return;
    uploadFor_ = UploadFor::Compare;
    if (!startUpload()) return;
    showProgress(kUploadCaption, ui::colors::kGreen);
}

bool ParameterSets::startUpload() {
    // No target means no upload. The factory unlock word and the retry count come from the engine.
    const auto target = monitor::SelectedTarget(engine_.state());
    return target && upload_.start(*target, engine_.factoryUnlockWord(), engine_.transferRetries());
}

// The read set is passed through finishUpload with the uploaded model code and the station's
// firmware version, 0 when no station is selected, before it is used.
void ParameterSets::uploadDone(const ParameterImage& read) {
    showEnd(upload_.outcome());
    ParameterImage set = read;
    const monitor::StationState* s = selected();
    const std::uint8_t model = upload_.modelCode();
    finishUpload(set, model, static_cast<std::uint16_t>(s ? s->firmwareVersion : 0));
    switch (uploadFor_) {
        case UploadFor::Image:
            // The uploaded set becomes the image. sourceFile_ is cleared because it no longer
            // comes from a file.
            image_ = set;
            sourceFile_.clear();
            setImageMenus(true);
            host_.message(versionText() + msg::kUploadDone, msg::kUploadDoneCaption);
            break;
        case UploadFor::Compare: {
            std::string text;
            // Each differing row becomes one line, with "-" on a side that lacks the row; no rows
            // means all equal.
            for (const RowDifference& d : diffSets(image_, set))
                text += d.caption + ": " + kInImage + (d.a ? d.a->shown : "-") + kInController + (d.b ? d.b->shown : "-") + "\n";
            host_.message(text.empty() ? std::string(kAllEqual) : text, kCompareCaption);
            break;
        }
        case UploadFor::Verify: {
            const monitor::MonitorState& st = engine_.state();
            StationCheck check;
            // Only the items the last download plan wrote are checked, using the facts that plan
            // depended on. The next station is then scheduled.
            check.station = st.selectedStation;
            check.address = s ? s->stationAddress : 0;
            check.read = true;
            check.differences = checkWritten(cat::familyOf(model), image_, set, *lastFacts_);
            checks_.push_back(std::move(check));
            pending_ = scheduler_.schedule(0, [this] { verifyNext(); });
            break;
        }
    }
}

// ---- download -----------------------------------------------------------------------------------

void ParameterSets::DOWNLOAD1Click(bool broadcast) {
    const monitor::StationState* s = selected();
    if (!s || busy()) return;
    // Same rule as for uploads, with the family's transfer condition.
    if (family::transferNeedsCommWrite(s->modelCode) && s->commWriteEnabled != 1) {
        host_.message(msg::kEnableCommWriteFirst, "");
        return;
    }
    // Starts the download only on a Yes answer.
    const auto go = [this, broadcast](bool yes) {
        if (yes) startDownload(broadcast);
    };
    // A broadcast is always confirmed. When the image holds no set or its family differs from the
    // selected station's, the model question comes first and its Yes leads to the confirmation.
    if (broadcast) {
        const auto confirm = [this, go] {
            host_.ask(msg::kBroadcastConfirm, msg::kModelConfirmCaption, ParameterSetsHost::Buttons::YesNo, go);
        };
        // A set of another family than the followed station goes out only when the user says so.
        const auto model = setModel(image_);
        if (model && cat::familyOf(*model) == cat::familyOf(s->modelCode)) return confirm();
        host_.ask(msg::kModelDiffers, msg::kModelConfirmCaption, ParameterSetsHost::Buttons::YesNo, [confirm](bool yes) {
            if (yes) confirm();
        });
        return;
    }
    // A single download compares the exact model code, not just the family, and asks before
    // writing a differing one.
    if (imageModel(image_, s->modelCode) != s->modelCode) {
        host_.ask(msg::kModelDiffers, msg::kModelConfirmCaption, ParameterSetsHost::Buttons::YesNo, go);
        return;
    }
    startDownload(false);
}

void ParameterSets::startDownload(bool broadcast) {
    // The answer may come after the selection changed: the station is taken as it is now.
    const monitor::StationState* s = selected();
    if (!s || busy()) return;
    // downloadStart may tell the user why it refuses through the message lambda, and it records
    // its facts in lastFacts_ for a later read-back check. An empty result sends nothing.
    auto start = downloadStart(s->modelCode, static_cast<std::uint16_t>(s->firmwareVersion), image_, broadcast,
                               engine_.factoryUnlockWord(), [this](const std::string& text) { host_.message(text, ""); },
                               lastFacts_);
    if (!start) return;
    // The transfer is recorded in the journal with the image's source file before it starts.
    monitor::RecordOn(engine_, download_, broadcast ? journal::Kind::Broadcast : journal::Kind::Download, sourceFile_);
    download_.start(*monitor::SelectedTarget(engine_.state()), std::move(*start), engine_.transferRetries());
}

// ---- read-back after a broadcast ----------------------------------------------------------------

void ParameterSets::verifyStations(std::function<void(const std::vector<StationCheck>&)> done) {
    // The queue holds the connected stations in index order. The current selection is remembered
    // to be restored at the end. verifying_ is set before the first step so busy() blocks other
    // starts meanwhile.
    if (busy()) return;
    const monitor::MonitorState& st = engine_.state();
    verifyQueue_.clear();
    for (int i = 0; i < monitor::kStationCount; ++i)
        if (st.connected(i)) verifyQueue_.push_back(i);
    checks_.clear();
    verifyReturnTo_ = st.selectedStation;
    verifyDone_ = std::move(done);
    verifying_ = true;
    verifyNext();
}

void ParameterSets::verifyNext() {
    // The timer that called this has fired, or none was set, so there is nothing left to cancel.
    pending_ = 0;
    const monitor::MonitorState& st = engine_.state();
    const auto setFamily = setModel(image_);
    while (!verifyQueue_.empty()) {
        const int s = verifyQueue_.front();
        verifyQueue_.erase(verifyQueue_.begin());
        const monitor::StationState& x = st.stations[static_cast<std::size_t>(s)];
        StationCheck check{s, x.stationAddress, false, false, {}};
        // A station that went away since queuing is recorded as not read.
        if (!st.connected(s)) {
            checks_.push_back(check);
            continue;
        }
        // With no set in the image, or another family, the station counts as read but is not
        // compared.
        if (!setFamily || cat::familyOf(x.modelCode) != cat::familyOf(*setFamily)) {
            check.read = check.otherFamily = true;
            checks_.push_back(check);
            continue;
        }
        // An upload reads the selected station, so the selection moves to this one first.
        if (st.selectedStation != s) engine_.Adr0LbClick(s);
        uploadFor_ = UploadFor::Verify;
        verifyStation_ = s;
        verifyAddress_ = x.stationAddress;
        // On a successful start this returns, and the upload's callbacks schedule the next step. A
        // failed start records the station as not read and goes on.
        if (startUpload()) {
            showProgress(kUploadCaption, ui::colors::kGreen);
            return;
        }
        checks_.push_back(check);
    }
    // Every station is read: the selection goes back to where it was.
    verifying_ = false;
    // The old selection is restored only if that station is still connected.
    if (st.connected(verifyReturnTo_) && st.selectedStation != verifyReturnTo_) engine_.Adr0LbClick(verifyReturnTo_);
    host_.message(checkReport(checks_), kBroadcastCaption);
    // exchange empties verifyDone_ before the call, so a later read-back will not call this
    // callback again.
    if (verifyDone_) std::exchange(verifyDone_, {})(checks_);
}

// ---- files --------------------------------------------------------------------------------------

void ParameterSets::OPEN1Click() {
    // The chosen path gets the parameter file extension before it is opened.
    host_.chooseFile(ParameterSetsHost::Dialog::Open, msg::kParameterFileFilter,
                     [this](const std::string& path) { openFile(files::WithExtension(path, msg::kParameterFileExtension)); });
}

// Checks in order: cannot open, wrong length, failed read, then trailer. A ReadFailed result has
// empty bytes but passes the length check, because that check applies only to Ok reads. A too-long
// file arrives as 261 bytes with Ok and is refused as a data error.
bool ParameterSets::openFile(const std::string& path) {
    const ParRead read = readParFile(path);
    if (read.status == ParRead::Status::CannotOpen) {
        host_.message(std::string(msg::kFileErrorText) + "\n" + read.reason, msg::kFileErrorCaption);
        // A file that cannot be opened has no length: it is refused as one of the wrong length.
        host_.message(msg::kDataErrorText, msg::kFileErrorCaption);
        return false;
    }
    if (read.bytes.size() != kParFileSize && read.status == ParRead::Status::Ok) {
        host_.message(msg::kDataErrorText, msg::kFileErrorCaption);
        return false;
    }
    if (read.status == ParRead::Status::ReadFailed) {
        // A read that fails part-way is no set: the image stays as it was.
        host_.message(msg::kMemoryErrorText, msg::kMemoryErrorCaption);
        return false;
    }
    const auto image = decodePar(read.bytes);
    if (!image) {
        host_.message(msg::kDataErrorText, msg::kFileErrorCaption);
        return false;
    }
    // fileName_ is left as it was, so SAVE1 keeps its earlier target. sourceFile_ is what a
    // download records.
    image_ = *image;
    sourceFile_ = path;
    host_.message(versionText() + msg::kParametersRead, msg::kDoneCaption);
    setImageMenus(true);
    return true;
}

void ParameterSets::SAVEAS1Click() {
    // Save As is offered only when the image holds a set.
    if (!setModel(image_)) return;
    host_.chooseFile(ParameterSetsHost::Dialog::Save, msg::kParameterFileFilter,
                     [this](const std::string& path) { saveAs(files::WithExtension(path, msg::kParameterFileExtension)); });
}

void ParameterSets::saveAs(const std::string& path) {
    std::error_code ec;
    // If the existence check fails with an error, the path is treated as new and written without
    // asking.
    if (!std::filesystem::exists(path, ec)) {
        saveTo(path);
        return;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    // The overwrite question names only the file, not its folder.
    host_.ask(msg::kOverwriteFile + name, "", ParameterSetsHost::Buttons::OkCancel, [this, path](bool ok) {
        if (ok) saveTo(path);
    });
}

void ParameterSets::EXPORTCSV1Click() {
    if (!setModel(image_)) return;
    host_.chooseFile(ParameterSetsHost::Dialog::Save, kCsvFilter,
                     [this](const std::string& path) { exportTable(path, false, ""); });
}

void ParameterSets::REPORT1Click() {
    if (!setModel(image_)) return;
    host_.chooseFile(ParameterSetsHost::Dialog::Save, kHtmlFilter, [this](const std::string& path) {
        const std::time_t now = std::time(nullptr);
        char date[32] = "";
        // If localtime gives nothing, the report carries an empty date.
        if (const std::tm* local = std::localtime(&now)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", local);
        exportTable(path, true, date);
    });
}

bool ParameterSets::exportTable(const std::string& path, bool html, const std::string& date) {
    const monitor::StationState* s = selected();
    // The address appears in the HTML report only when a connected station is selected.
    const std::string address = s ? std::string(msg::kColumnAddress) + " " + std::to_string(s->stationAddress) : std::string();
    // The window's CSV is for spreadsheets, which show the Chinese texts with the byte order mark.
    const std::string text = html ? setHtml(image_, date, address) : text::SpreadsheetCsv(setCsv(setRows(image_)));
    // The whole-file saver is reused for the text, written as its raw bytes.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!writeParFile(path, bytes)) {
        host_.message(msg::kSaveFailed, "");
        return false;
    }
    host_.message(versionText() + msg::kParametersSaved, msg::kDoneCaption);
    return true;
}

void ParameterSets::SAVE1Click() {
    // Does nothing until a save has given the image a file name.
    if (fileNamed_) saveTo(fileName_);
}

void ParameterSets::saveTo(const std::string& path) {
    fileName_ = path;  // kept even when the write fails
    // An image without a set gives no file and is reported as a failed save.
    const auto bytes = encodePar(image_);
    if (!bytes || !writeParFile(path, *bytes)) {
        host_.message(msg::kSaveFailed, "");
        return;
    }
    // Only a successful write names the file, makes it the source and enables SAVE1.
    fileNamed_ = true;
    sourceFile_ = path;
    engine_.view().setEnabled("SAVE1", true);
    host_.message(versionText() + msg::kParametersSaved, msg::kDoneCaption);
}

void ParameterSets::reset() {
    fileNamed_ = false;
    // Any scheduled read-back step is cancelled and the read-back is dropped without a report.
    scheduler_.cancel(pending_);
    pending_ = 0;
    verifying_ = false;
    verifyQueue_.clear();
    // The byte-slot trailer's model field is cleared; the rest of the image stays.
    const cat::ImageLayout layout = cat::imageLayout(cat::ImageKind::ByteSlots);
    cat::ImageTrailer t = cat::readTrailer(image_, layout);
    t.model = 0;
    cat::writeTrailer(image_, layout, t);
    setImageMenus(false);
}

}  // namespace korvan::paramset
