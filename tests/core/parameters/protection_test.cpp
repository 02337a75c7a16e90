// RX5 protection, the password dialog and the hidden entry field, on the monitor engine with the
// parameter panel: by hand on the logic, and against a simulated RX5 with its passwords.
#include <gtest/gtest.h>

#include "support/monitor_rig.hpp"
#include "parameters/parameter_panels.hpp"
#include "protocol/messages.hpp"
#include "support/monitor_state_fixture.hpp"

namespace korvan::monitortest {
namespace {

namespace cat = korvan::family;
// Tests the RX5 protection handling of the parameter panels in two ways. ProtectionRig writes a
// selected station's access code, password flags and exec count straight into the monitor state of
// an engine that no controller answers, so each click, dialog and close can be checked against the
// pending write it leaves. SimulatedRx5 instead connects a simulated controller that holds a
// password, and runs the clock until the written password is taken or refused. Both rigs count
// dialogs through setShowDialog instead of showing them.
constexpr const char* kAscii = "9600,7,E,1,ASCII";

// An RX5 (or another family) selected on an engine that nobody answers.
struct ProtectionRig : ScriptRig {
    // The station fields are set before securityChanged(0), so the SLevel index and its enabled
    // state in the view are computed from this access code and these flags.
    ProtectionRig(std::uint8_t model, std::uint32_t accessCode, std::uint32_t flags) : ScriptRig(kAscii), panels(*engine) {
        engine->setHooks(&panels);
        auto& x = monitor::MonitorStateFixture::select(*engine, 0, model);
        x.rx5AccessCode = accessCode;
        x.rx5PasswordFlags = flags;
        x.execCount = 77;
        engine->skipToPollStep(7);
        panels.protection().setShowDialog([this] { ++dialogs; });
        panels.securityChanged(0);  // shows the state
    }
    parameters::Protection& p() { return panels.protection(); }
    // Built from the engine of the ScriptRig base, which is constructed before any member.
    parameters::ParameterPanels panels;
    int dialogs = 0;
};

// Input made only of hex digits is kept and uppercased, and any other character empties the text;
// OK and Enter are enabled only once four digits stand.
TEST(PasswordDialog, OnlyHexDigitsAndOkWithFour) {
    struct Case {
        const char* typed;
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"12", "12", false}, {"12g", "", false}, {"ab12", "AB12", true}, {"A-12", "", false}, {"", "", false}};
    for (const Case& c : cases) {
        parameters::PasswordDialog d;
        d.PassEdit1Change(c.typed);
        EXPECT_EQ(d.text(), c.text) << c.typed;
        EXPECT_EQ(d.okEnabled(), c.ok) << c.typed;
        EXPECT_EQ(d.enterCloses(), c.ok) << c.typed;  // Enter with fewer than four digits does nothing
    }
    // value() parses the text as hex, so "AB12" gives 0xAB12, and cancel() clears it back to
    // nullopt.
    parameters::PasswordDialog d;
    d.PassEdit1Change("AB12");
    EXPECT_EQ(d.value(), 0xAB12);
    d.cancel();
    EXPECT_EQ(d.value(), std::nullopt);
}

TEST(Protection, LevelRequestsAndPasswordSwitches) {
    {
        // Access code 4 shows as SLevel index 1. The click is acted on only once securityChanged
        // runs, which is why the dialog count is checked after that call.
        ProtectionRig rig('C', 4, 0x01);  // level 1, level-1 password enabled
        EXPECT_EQ(rig.engine->view()["SLevel"].index, 1);
        EXPECT_TRUE(rig.engine->view()["SLevel"].enabled);
        rig.p().SLevelClick(0);
        rig.panels.securityChanged(0);
        ASSERT_EQ(rig.dialogs, 1);
        EXPECT_EQ(rig.p().dialogTarget(), 0x106B);
        rig.p().dialog().PassEdit1Change("1A2B");
        rig.p().dialogClosed();
        EXPECT_EQ(rig.state().pendingRegister, 0x106B);
        EXPECT_EQ(rig.state().pendingValue, 0x1A2B);  // one 16-bit value
        EXPECT_TRUE(rig.state().securityWritePending);
    }
    {
        // Index 3 opens no dialog, so the pending write to 0x106B carries the station's execCount
        // of 77 and no typed value.
        ProtectionRig rig('C', 8, 0x04);
        rig.p().SLevelClick(3);  // "PV,SV可读" needs no password
        rig.panels.securityChanged(0);
        EXPECT_EQ(rig.dialogs, 0);
        EXPECT_EQ(rig.state().pendingRegister, 0x106B);
        EXPECT_EQ(rig.state().pendingValue, 77);
        EXPECT_TRUE(rig.state().securityWritePending);
    }
    {
        // With no password flag set, the SLevel list is disabled and a click leaves nothing
        // pending.
        ProtectionRig rig('C', 8, 0x00);  // no password enabled
        EXPECT_FALSE(rig.engine->view()["SLevel"].enabled);
        rig.p().SLevelClick(3);
        rig.panels.securityChanged(0);
        EXPECT_EQ(rig.dialogs, 0);
        EXPECT_FALSE(rig.state().writePending);
    }
    {
        // A queued parameter edit must survive both the drop-down and a dialog closed empty, so
        // register 0x4701 is still the one pending at the end.
        ProtectionRig rig('C', 8, 0x00);
        rig.engine->queueWrite(0x4701, 5);  // an edit waits in the slot
        rig.p().Pass3DropDown();
        EXPECT_EQ(rig.state().pendingRegister, 0x4701);  // opening a list swallows nothing
        EXPECT_FALSE(rig.state().securityWritePending);
        rig.p().Pass1CloseUp(1, 1);
        ASSERT_EQ(rig.dialogs, 1);
        EXPECT_EQ(rig.p().dialogTarget(), 0x106F);
        rig.p().dialog().PassEdit1Change("");
        rig.p().dialogClosed();  // closed empty: nothing written
        EXPECT_EQ(rig.state().pendingRegister, 0x4701);
        EXPECT_FALSE(rig.state().securityWritePending);
    }
}

// Model B with communication writing off is the only case where the first code leaves factoryView
// off. Every case still hides the field and brings FWVersion to the front. The second code shows
// DebugPL, and any other text turns factoryView off again.
TEST(Protection, EngineeringCodeOnlyWhereAllowed) {
    struct Case {
        std::uint8_t model;
        std::uint32_t commWrite;
        bool factoryView;
    };
    for (const Case& c : {Case{'B', 0, false}, Case{'B', 1, true}, Case{'C', 0, true}}) {
        ProtectionRig rig(c.model, 8, 0);
        monitor::MonitorStateFixture::station(*rig.engine, 0).commWriteEnabled = c.commWrite;
        rig.engine->view().setVisible("SecurityPL", c.model == 'C');
        rig.p().FWVersionDblClick();
        EXPECT_TRUE(rig.engine->view()["PassEdit"].visible);
        rig.engine->view().setText("PassEdit", "KWR");
        rig.p().PassEditKeyPress();
        EXPECT_EQ(rig.state().factoryView, c.factoryView) << c.model;
        EXPECT_TRUE(rig.engine->view()["FWVersion"].front);
        EXPECT_FALSE(rig.engine->view()["PassEdit"].visible);
        if (c.model == 'C') {
            EXPECT_FALSE(rig.engine->view()["SecurityPL"].visible);
        }
        rig.engine->view().setText("PassEdit", "mivok up");
        rig.p().PassEditKeyPress();
        EXPECT_TRUE(rig.engine->view()["DebugPL"].visible);
        rig.engine->view().setText("PassEdit", "anything");
        rig.p().PassEditKeyPress();
        EXPECT_FALSE(rig.state().factoryView);
    }
}

// A simulated RX5 at level 1 with its level-1 password 1234 enabled, connected on station 0.
struct SimulatedRx5 {
    // rx5 refers to the controller the port adds at address 1. It stays valid only while rig
    // lives, and rig is the first member, so it is built before either panels or rx5.
    SimulatedRx5() : panels(*rig.engine), rx5(rig.port.add(sim::Family::RX5, 1)) {
        rig.engine->setHooks(&panels);
        panels.protection().setShowDialog([this] { ++dialogs; });
        // Access code 4 with flag bit 0 set, the same level-1 state the first by-hand case sets
        // up.
        rx5.setProtection(4, 0x01);
        rx5.setPassword(1, 0x1234);
        rig.connect(0, 1);
    }
    ScriptRig rig{kAscii};
    parameters::ParameterPanels panels;
    sim::Controller& rx5;
    int dialogs = 0;
};

TEST(Protection, APasswordOpensASimulatedRx5) {
    SimulatedRx5 s;
    ScriptRig& rig = s.rig;
    parameters::ParameterPanels& panels = s.panels;
    int& dialogs = s.dialogs;
    sim::Controller& c = s.rx5;
    // Each wait runs the simulated clock up to 60000 and fails the test if the condition never
    // holds, here until polling has read the controller's access code.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.state().stations[0].rx5AccessCode == 4; }, 60000));
    panels.protection().SLevelClick(0);
    ASSERT_TRUE(rig.clock.runUntil([&] { return dialogs == 1; }, 60000));
    panels.protection().dialog().PassEdit1Change("1234");
    panels.protection().dialogClosed();
    // A taken password raises the controller to code 8, which the panel shows as SLevel index 0.
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.state().stations[0].rx5AccessCode == 8; }, 60000));
    EXPECT_EQ(c.accessCode(), 8);
    EXPECT_EQ(rig.engine->view()["SLevel"].index, 0);
    ASSERT_TRUE(rig.clock.runUntil([&] { return panels.completedReads() >= 1; }, 60000));  // the parameters are readable now
}

// A password the simulated RX5 does not take leaves its protection as it was, and the panel says so
// beside its fields; one it takes changes it and says nothing.
TEST(Protection, ARefusedPasswordIsSaidBesideTheFields) {
    // Each case gets a fresh SimulatedRx5, and in every case the controller's password is 1234.
    const struct {
        const char* name;
        bool passwordSwitch;  // Pass1 turned off; else level 0 asked for
        const char* typed;
        bool taken;
    } cases[] = {{"switch, right", true, "1234", true},
                 {"switch, wrong", true, "4321", false},
                 {"level, right", false, "1234", true},
                 {"level, wrong", false, "4321", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedRx5 s;
        ScriptRig& rig = s.rig;
        parameters::ParameterPanels& panels = s.panels;
        const int& dialogs = s.dialogs;
        sim::Controller& rx5 = s.rx5;
        ASSERT_TRUE(rig.clock.runUntil([&] { return rig.state().stations[0].rx5AccessCode == 4; }, 60000));
        // Both the polled access code and a first completed read are awaited before the request is
        // made.
        ASSERT_TRUE(rig.clock.runUntil([&] { return panels.completedReads() >= 1; }, 60000));
        if (c.passwordSwitch) panels.protection().Pass1CloseUp(0, 0);
        else panels.protection().SLevelClick(0);
        ASSERT_TRUE(rig.clock.runUntil([&] { return dialogs == 1; }, 60000));
        panels.protection().dialog().PassEdit1Change(c.typed);
        panels.protection().dialogClosed();
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.state().securityWritePending; }, 60000));
        // Stops once protection is no longer busy, or as soon as a second dialog has been asked
        // for.
        ASSERT_TRUE(rig.clock.runUntil([&] { return !panels.protection().busy() || dialogs > 1; }, 60000));
        // The predicate is never true, so this always runs a further 3000, giving any follow-up
        // poll time to land before the checks.
        rig.clock.runUntil([] { return false; }, 3000);
        // A taken switch clears flag bit 0 on the controller, and a taken level request leaves it
        // at access code 8.
        const bool changed = c.passwordSwitch ? (rx5.passwordFlags() & 1) == 0 : rx5.accessCode() == 8;
        EXPECT_EQ(changed, c.taken);
        const ui::ControlState& why = rig.engine->view()["EntryWhy"];
        EXPECT_EQ(why.visible, !c.taken);
        EXPECT_EQ(why.text.find(msg::kPasswordRefused) != std::string::npos, !c.taken) << why.text;
        if (!c.taken && c.passwordSwitch) {
            // rfind from position 0 is a prefix test: the refusal text for Pass1 must begin with
            // that label.
            EXPECT_EQ(why.text.rfind("一阶密码: ", 0), 0u) << why.text;
        }
    }
}

}  // namespace
}  // namespace korvan::monitortest
