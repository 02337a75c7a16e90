// Every read block the monitor's poll cycle sends, per family, answered with its count of words;
// the block table is restated here from the poll step table, not taken from the simulator.
#include <gtest/gtest.h>

#include <set>

#include "sim/register_map.hpp"
#include "sim_rig.hpp"

namespace korvan::simtest {
namespace {

using sim::Family;

struct Block {
    int step;
    std::uint16_t first;
    int count;
};

// Steps 1..32 (step 0, identification, has its own test); steps 3 and 5 are the same read.
const std::vector<Block>& Steps(Family family) {
    static const std::vector<Block> rx1 = {
        {1, 0x470F, 2}, {2, 0x4728, 4}, {3, 0x4700, 2}, {4, 0x4718, 8}, {6, 0x471C, 3}, {7, 0x4733, 1},
        {8, 0x4762, 6}, {9, 0x4700, 2}, {10, 0x4700, 1}, {15, 0x4731, 1}, {16, 0x4710, 8}, {17, 0x4718, 8},
        {18, 0x4708, 8}, {19, 0x4701, 7}, {25, 0x4720, 8},
    };
    static const std::vector<Block> rx2 = {
        {1, 0x4724, 2}, {2, 0x4717, 4}, {3, 0x4700, 4}, {4, 0x4728, 8}, {6, 0x4723, 7}, {7, 0x4751, 1},
        {8, 0x4762, 6}, {9, 0x4700, 2}, {10, 0x4700, 1}, {15, 0x4720, 8}, {16, 0x4710, 8}, {17, 0x4718, 8},
        {18, 0x4708, 8}, {19, 0x4701, 7}, {25, 0x4730, 7}, {26, 0x4737, 2},
    };
    static const std::vector<Block> rx5 = {
        {1, 0x4751, 1}, {2, 0x471A, 6}, {3, 0x4700, 4}, {4, 0x4728, 8}, {6, 0x4723, 6}, {7, 0x4751, 1},
        {8, 0x4762, 6}, {9, 0x4700, 2}, {10, 0x4700, 1}, {15, 0x4720, 8}, {16, 0x4710, 8}, {17, 0x4718, 8},
        {18, 0x4708, 8}, {19, 0x4701, 7}, {25, 0x4730, 7}, {26, 0x4737, 2},
    };
    static const std::vector<Block> rx7 = {
        {1, 0x4724, 2},  {2, 0x4717, 4},  {3, 0x4700, 4},  {4, 0x4728, 8},  {6, 0x4723, 7},  {7, 0x11B0, 7},
        {8, 0x4762, 6},  {9, 0x1182, 8},  {10, 0x118B, 1}, {15, 0x4720, 8}, {16, 0x4710, 8}, {17, 0x4718, 8},
        {18, 0x4708, 8}, {19, 0x4701, 7}, {20, 0x1108, 6}, {21, 0x1116, 6}, {22, 0x1120, 8}, {23, 0x1100, 8},
        {24, 0x4756, 1}, {25, 0x4730, 7}, {26, 0x4737, 2}, {27, 0x1128, 8}, {28, 0x4760, 8}, {29, 0x1180, 1},
        {30, 0x111C, 3}, {31, 0x110E, 7}, {32, 0x475F, 1},
    };
    switch (family) {
        case Family::RX1: return rx1;
        case Family::RX2: return rx2;
        case Family::RX5: return rx5;
        case Family::RX7: return rx7;
    }
    return rx2;
}

// A protected RX5 (access code below 4) is polled with reduced blocks.
const std::vector<Block> kRx5Restricted = {
    {1, 0x4751, 1}, {2, 0x4728, 1}, {3, 0x4700, 2}, {4, 0x4728, 1}, {6, 0x4728, 1}, {7, 0x4751, 1},
    {8, 0x4762, 6}, {9, 0x4700, 2}, {10, 0x4700, 1},
};

void ExpectBlocksAnswered(Rig& rig, const std::vector<Block>& blocks, const std::string& what) {
    for (const Block& b : blocks) {
        const Bytes reply = rig.ask(protocol::RequestBody(1, 0x03, b.first, static_cast<std::uint16_t>(b.count)));
        ASSERT_GE(reply.size(), 3u) << what << " step " << b.step;
        EXPECT_EQ(reply[1], 0x03) << what << " step " << b.step << " exception " << int(reply[2]);
        EXPECT_EQ(reply[2], 2 * b.count) << what << " step " << b.step;
        EXPECT_EQ(reply.size(), static_cast<std::size_t>(3 + 2 * b.count)) << what << " step " << b.step;
    }
}

TEST(ReadBlocks, EveryPollStepOfEveryFamilyGetsItsWordsInBothFramings) {
    for (const char* line : {"9600,7,E,1,ASCII", "19200,8,N,1,RTU"}) {
        for (Family f : {Family::RX1, Family::RX2, Family::RX5, Family::RX7}) {
            Rig rig(Line(line));
            rig.add(f, 1);
            ExpectBlocksAnswered(rig, Steps(f), std::string(sim::FamilyName(f)) + " " + line);
        }
    }
}

TEST(ReadBlocks, ProtectedRx5AnswersTheReducedBlocksAndRefusesTheRest) {
    for (int accessCode : {1, 2}) {  // levels 3 and 2
        Rig rig(Line("9600,7,E,1,ASCII"));
        rig.add(Family::RX5, 1).setProtection(accessCode, 0b111);
        ExpectBlocksAnswered(rig, kRx5Restricted, "restricted RX5 code " + std::to_string(accessCode));
        // The parameters are out of reach: a full block is refused, not answered with zeros.
        EXPECT_EQ(rig.ask(protocol::RequestBody(1, 0x03, 0x4720, 8)), (Bytes{0x01, 0x83, 0x04}));
        EXPECT_EQ(rig.ask(protocol::RequestBody(1, 0x03, 0x4700, 4)), (Bytes{0x01, 0x83, 0x04}));
    }
    Rig level1(Line("9600,7,E,1,ASCII"));
    level1.add(Family::RX5, 1).setProtection(4, 0b001);  // level 1 reads everything
    ExpectBlocksAnswered(level1, Steps(Family::RX5), "RX5 level 1");
}

TEST(ReadBlocks, TheScanProbeIsAnsweredByEveryFamilyEvenWhenProtected) {
    // The detection scan reads one register at 0x4701 and looks only at address, function and count.
    for (const char* line : {"9600,7,O,1,ASCII", "38400,8,E,2,RTU"}) {
        for (Family f : {Family::RX1, Family::RX2, Family::RX5, Family::RX7}) {
            Rig rig(Line(line));
            auto& c = rig.add(f, 0x11);
            c.setProtection(1, 0b001);  // only RX5 has protection; level 3 still lets SV be read
            const Bytes reply = rig.ask({0x11, 0x03, 0x47, 0x01, 0x00, 0x01});
            ASSERT_EQ(reply.size(), 5u) << sim::FamilyName(f) << " " << line;
            EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{0x11, 0x03, 0x02})) << sim::FamilyName(f);
        }
    }
}

TEST(ReadBlocks, TheRegisterMapsNameEachRegisterOnceAndTheirAliasesExist) {
    for (Family f : {Family::RX1, Family::RX2, Family::RX5, Family::RX7}) {
        std::set<std::uint16_t> seen;
        for (const auto& d : sim::RegisterMap(f))
            EXPECT_TRUE(seen.insert(d.reg).second) << sim::FamilyName(f) << " 0x" << std::hex << d.reg;
        for (const auto& d : sim::RegisterMap(f)) {
            if (d.store == sim::Store::Alias) {
                EXPECT_TRUE(seen.count(d.target)) << sim::FamilyName(f) << std::hex << d.reg;
            }
        }
    }
}

}  // namespace
}  // namespace korvan::simtest
