#pragma once
// The editors' file dialogs and message boxes in Qt: every one opened window-modal with open(), so
// nothing waits in a nested event loop; the answer comes through the callback.
#include <QString>
#include <string>

#include "files/file_host.hpp"

class QWidget;

namespace korvan::gui {

class QtFileHost : public files::FileHost {
public:
    explicit QtFileHost(QWidget* window) : window_(window) {}
    void chooseOpenFile(const std::string& filter, Chosen chosen) override;
    void chooseSaveFile(const std::string& filter, Chosen chosen) override;
    void confirm(const std::string& text, const std::string& caption, std::function<void(bool ok)> answer) override;
    void showMessage(const std::string& text, const std::string& caption) override;

    // "description (*.ext)|*.EXT" as Qt's name filter: "description (*.ext *.EXT)".
    static QString NameFilter(const std::string& filter);

private:
    void choose(const std::string& filter, bool save, Chosen chosen);
    QWidget* window_;
};

}  // namespace korvan::gui
