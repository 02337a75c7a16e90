#pragma once
// The monitor window's boxes and file dialogs for the parameter sets: every one is opened window
// modal and answers through a call when the user closes it, so that the serial line goes on.
#include <QPointer>
#include <QWidget>

#include "paramset/parameter_sets.hpp"

namespace korvan::gui {

class ParameterSetsDialogs : public paramset::ParameterSetsHost {
public:
    explicit ParameterSetsDialogs(QWidget* window) : window_(window) {}

    void message(const std::string& text, const std::string& caption) override;
    void ask(const std::string& text, const std::string& caption, Buttons buttons, std::function<void(bool yes)> answer) override;
    void chooseFile(Dialog dialog, const std::string& filter, std::function<void(const std::string& path)> chosen) override;

    // "Description(*.par)|*.PAR" as a Qt name filter: "Description(*.par *.PAR)".
    static QString nameFilter(const std::string& filter);

private:
    QPointer<QWidget> window_;
};

}  // namespace korvan::gui
