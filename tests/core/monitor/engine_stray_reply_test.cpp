// Replies the controller sends again, or sends late: on a simulated line in virtual time, every
// value the monitor takes is the one the controller sent for that very request, and what could
// not be told apart is counted as an error.
#include <gtest/gtest.h>

#include <string>

#include "support/monitor_rig.hpp"
#include "protocol/request.hpp"
#include "serial/exchange.hpp"
#include "sim/faults.hpp"
#include "traffic/traffic_log.hpp"

namespace korvan::monitortest {
namespace {

using monitor::EventKind;

// Compares the words of every read the exchange accepted with the controller's own registers
// (the process stands still, so they are what it sent).
class TruthLog : public traffic::TrafficLog {
public:
    explicit TruthLog(sim::Bus& bus) : TrafficLog(traffic::DefaultSecretRules(0)), bus_(bus) {}
    void exchanged(const serial::ExchangeRequest& request, std::span<const std::uint8_t> sent,
                   const serial::ExchangeResult& result, std::int64_t sentAtMs, std::int64_t doneAtMs) override {
        TrafficLog::exchanged(request, sent, result, sentAtMs, doneAtMs);
        const protocol::Request& asked = request.request;
        if (result.outcome != serial::Outcome::Reply || !protocol::ReadsRegisters(asked.function())) return;
        const sim::Controller* c = bus_.find(asked.address());
        bool same = c != nullptr && result.words.size() == asked.quantity();
        for (std::size_t i = 0; same && i < result.words.size(); ++i)
            same = result.words[i] == c->reg(static_cast<std::uint16_t>(asked.reg() + i));
        ++(same ? right : wrong);
    }
    int right = 0;
    int wrong = 0;

private:
    sim::Bus& bus_;
};

// One RX2 at address 1 whose process stands still, watched by the monitor through a TruthLog.
struct StrayRig : testing::VirtualLineRig {
    StrayRig(std::string_view lineText, const sim::Fault& fault) : VirtualLineRig(lineText), truth(line->bus()) {
        sim::Controller& c = add(sim::Family::RX2, 1);
        c.setSpeed(1e-9);
        c.setReg(0x4701, 300);
        c.addFault(fault);
        app.traffic = &truth;
        port = makePort();
        engine = std::make_unique<monitor::MonitorEngine>(app, clock, *port, host);
        subscription = engine->subscribe(observer);
        engine->FormShow();
        engine->ComAddr0Change(0, 1);
        engine->RunBt0Click(0);
    }
    TruthLog truth;
    std::unique_ptr<testing::RecordingPort> port;
    Observer observer;
    std::unique_ptr<monitor::MonitorEngine> engine;
    monitor::Subscription subscription;
};

struct StrayCase {
    const char* line;
    sim::FaultKind kind;
    double rate;
    int delayMs;
    bool valuesExpected;  // whether some replies still stand on their own
    bool errorsExpected;  // whether some could not be told apart
};

// A copy on the reply's heels makes every reply suspect: nothing is read. A copy 5 ms late falls
// wholly into the next request's own time on the wire and is dropped; later copies are held
// against the next request's answer behind them, which makes that exchange an error, and the
// retry after the quiet stands.
const StrayCase kStrayCases[] = {
    {"9600,8,N,1,RTU", sim::FaultKind::Duplicate, 1.0, 0, false, true},
    {"9600,8,N,1,RTU", sim::FaultKind::Duplicate, 1.0, 5, true, false},
    {"9600,8,N,1,RTU", sim::FaultKind::Duplicate, 1.0, 20, true, true},
    {"9600,8,N,1,RTU", sim::FaultKind::Duplicate, 1.0, 50, true, true},
    {"9600,8,N,1,RTU", sim::FaultKind::Late, 0.3, 300, true, true},
    {"9600,7,E,1,ASCII", sim::FaultKind::Duplicate, 1.0, 0, false, true},
    {"9600,7,E,1,ASCII", sim::FaultKind::Duplicate, 1.0, 5, true, false},
    {"9600,7,E,1,ASCII", sim::FaultKind::Duplicate, 1.0, 20, true, true},
    {"9600,7,E,1,ASCII", sim::FaultKind::Duplicate, 1.0, 50, true, true},
    {"9600,7,E,1,ASCII", sim::FaultKind::Late, 0.3, 2500, true, true},
};

TEST(EngineStrayReply, EveryValueTakenIsTheControllersAnswerToThatRequest) {
    for (const StrayCase& c : kStrayCases) {
        const std::string name = std::string(c.line) + " " + sim::FaultKindName(c.kind) + " " + std::to_string(c.delayMs);
        sim::Fault fault;
        fault.kind = c.kind;
        fault.rate = c.rate;
        fault.delayMs = c.delayMs;
        StrayRig rig(c.line, fault);
        ASSERT_TRUE(rig.runUntil([&] { return rig.port->requests.size() >= 150; }, 600'000)) << name;
        EXPECT_EQ(rig.truth.wrong, 0) << name;
        EXPECT_EQ(rig.observer.count(EventKind::Error) > 0, c.errorsExpected) << name;
        EXPECT_EQ(rig.truth.right > 0, c.valuesExpected) << name;
        if (c.valuesExpected) {
            for (const auto& r : rig.observer.readings) EXPECT_EQ(r.sv, "30.0") << name;
        }
    }
}

}  // namespace
}  // namespace korvan::monitortest
