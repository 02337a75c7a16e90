/*
 * Tests that a ViewModel built from a ControlTable holds exactly that table's controls in their
 * initial state. Unknown names go to the handler installed by SetUnknownNameHandler instead of
 * creating a control, and names of changed controls collect until takeChanged empties them.
 * UnknownNames installs a collecting handler for one test and restores the old handler when it is
 * destroyed, so no test leaves its handler behind.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/control_def.hpp"
#include "ui/view_model.hpp"

namespace korvan::ui {
namespace {

// Collects the unknown names this test asks for, and puts the previous handler back afterwards.
class UnknownNames {
public:
    // SetUnknownNameHandler returns the handler it replaces, which is kept here for the
    // destructor.
    UnknownNames() : previous_(SetUnknownNameHandler([this](const std::string& name) { names.push_back(name); })) {}
    ~UnknownNames() { SetUnknownNameHandler(std::move(previous_)); }
    std::vector<std::string> names;

private:
    UnknownNameHandler previous_;
};

ControlTable TwoControls() {
    ControlTable table;
    Add(table, "SendBt", Kind::Button, "", {}, "传送");
    // Add returns the new entry, so its initial state is edited in place; RcvEdit starts hidden.
    Add(table, "RcvEdit", Kind::Edit, "").initial.visible = false;
    return table;
}

TEST(ViewModel, KnowsExactlyTheControlsOfItsTableInTheirInitialState) {
    UnknownNames unknown;
    ViewModel model(TwoControls());
    EXPECT_EQ(model.text("SendBt"), "传送");
    EXPECT_FALSE(model["RcvEdit"].visible);
    // A new model counts every control as changed, so the first takeChanged returns both names.
    EXPECT_EQ(model.takeChanged(), (std::set<std::string>{"RcvEdit", "SendBt"}));
    EXPECT_TRUE(unknown.names.empty());
}

TEST(ViewModel, AnUnknownNameIsReportedAndChangesNothing) {
    UnknownNames unknown;
    ViewModel model(TwoControls());
    // Clears those initial changes so the checks below see only what the calls below change.
    model.takeChanged();
    int changes = 0;
    model.setOnChange([&] { ++changes; });

    model.setText("SendBT", "x");        // a typo
    model.setVisible("RcvEdt", true);
    // Reading an unknown name through operator[] is reported as well and gives an empty text.
    EXPECT_EQ(model["Nothing"].text, "");
    EXPECT_EQ(unknown.names, (std::vector<std::string>{"SendBT", "RcvEdt", "Nothing"}));
    EXPECT_FALSE(model.has("SendBT"));
    EXPECT_EQ(model.all().size(), 2u);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(model.takeChanged().empty());

    model.setText("SendBt", "停止");
    model.setText("SendBt", "停止");  // no change, no notice
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.takeChanged(), std::set<std::string>{"SendBt"});
}

TEST(ViewModel, AControlDefinedTwiceIsAFault) {
    UnknownNames unknown;
    ViewModel model(TwoControls());
    ControlTable again;
    Add(again, "SendBt", Kind::Button, "", {}, "other");
    // A second definition of SendBt is reported through the unknown-name handler, and the first
    // definition stays.
    model.define(again);
    ASSERT_EQ(unknown.names.size(), 1u);
    EXPECT_NE(unknown.names[0].find("SendBt"), std::string::npos);
    EXPECT_EQ(model.text("SendBt"), "传送");
}

}  // namespace
}  // namespace korvan::ui
