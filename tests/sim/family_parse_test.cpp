// Controller descriptions as the command line gives them.
#include <gtest/gtest.h>

#include "sim/bus.hpp"

namespace korvan::sim {
namespace {

TEST(ControllerText, ParsesFamilyAddressAndOptionalLine) {
    const auto plain = ParseControllerEntry("rx7@4");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->family, Family::RX7);
    EXPECT_EQ(plain->address, 4);
    EXPECT_FALSE(plain->ownLine);

    // The family name is read regardless of case, and text after the colon becomes the
    // controller's own line, which formats back unchanged.
    const auto own = ParseControllerEntry("RX1@247:19200,8,N,1,RTU");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->family, Family::RX1);
    EXPECT_EQ(own->address, 247);
    ASSERT_TRUE(own->ownLine);
    EXPECT_EQ(protocol::formatLineConfig(*own->ownLine), "19200,8,N,1,RTU");

    // Rejected: an unknown family, addresses outside 1 to 247, a missing, empty or trailing-junk
    // address, a line with nine data bits, and no family.
    for (const char* bad : {"rx3@1", "rx2@0", "rx2@248", "rx2", "rx2@", "rx2@4x", "rx2@4:9600,9,N,1,RTU", "@4"})
        EXPECT_FALSE(ParseControllerEntry(bad)) << bad;

    // Each family's name parses back to the same family.
    for (Family f : {Family::RX1, Family::RX2, Family::RX5, Family::RX7})
        EXPECT_EQ(ParseFamily(FamilyName(f)), f);
}

}  // namespace
}  // namespace korvan::sim
