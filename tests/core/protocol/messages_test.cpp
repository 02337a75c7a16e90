#include <gtest/gtest.h>

#include <string>

#include "protocol/messages.hpp"

namespace korvan::msg {
namespace {

TEST(ExceptionText, NamedCodesAndTheRest) {
    // Texts restated byte for byte: the runs of blanks are part of the layout.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {1, "非法功能函数 !!!"},   {2, "非法功能地址 !!!"},   {3, "非法资料内容 !!!"},
        {4, "不合法的指令 !!!"},   {11, "非法资料封包 !!!"},  {12, "资料量不足   !!!"},
        {13, "资料内容过多 !!!"},  {14, "不正确ASCII格式 !!!"},
        {0, "未知的错误   !!!"},   {5, "未知的错误   !!!"},   {10, "未知的错误   !!!"},
        {15, "未知的错误   !!!"},  {255, "未知的错误   !!!"}, {-1, "未知的错误   !!!"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(ExceptionText(c.code)), c.text) << c.code;
}

TEST(Messages, TextsWithSignificantBlanks) {
    EXPECT_EQ(std::string(kUnknownCommand), "未知的指令   !!!");
    EXPECT_EQ(std::string(kWriteErrorPrefix), "写入错误 : ");
    EXPECT_EQ(std::string(kOverwriteFile), "覆盖档案 : ");
    EXPECT_EQ(std::string(kSwitchSvControlFirst), "请先将【SV控制】切换为固定SV或斜率SV ");
    EXPECT_EQ(std::string(kSeconds), " 秒");
    // The firmware-file text and the box text read the same.
    EXPECT_EQ(std::string(kFileContentOrLengthWrong), "资料内容或档案长度错误 !");
    EXPECT_EQ(std::string(kDataErrorText), std::string(kFileContentOrLengthWrong));
}

}  // namespace
}  // namespace korvan::msg
