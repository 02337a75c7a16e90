#pragma once
// Every user text that several windows share or that the protocol and file code produce.
// The texts are the system's own and must stay byte-exact, blanks included.
#include <string>

namespace korvan::msg {

// Modbus exception replies
inline constexpr const char* kExceptionIllegalFunction = "非法功能函数 !!!";   // 1
inline constexpr const char* kExceptionIllegalAddress = "非法功能地址 !!!";    // 2
inline constexpr const char* kExceptionIllegalValue = "非法资料内容 !!!";      // 3
inline constexpr const char* kExceptionIllegalCommand = "不合法的指令 !!!";    // 4
inline constexpr const char* kExceptionBadPacket = "非法资料封包 !!!";         // 11
inline constexpr const char* kExceptionTooLittleData = "资料量不足   !!!";     // 12
inline constexpr const char* kExceptionTooMuchData = "资料内容过多 !!!";       // 13
inline constexpr const char* kExceptionBadAscii = "不正确ASCII格式 !!!";       // 14
inline constexpr const char* kExceptionUnknown = "未知的错误   !!!";           // any other code
// The text of an exception code.
const char* ExceptionText(int code);

// Communication and reply errors
inline constexpr const char* kPortInUse = "通讯端口使用中,请先结束其它程序!!!";
// After kPortInUse: the function that holds the line, and ")".
inline constexpr const char* kPortHeldBy = " (使用中: ";
inline constexpr const char* kTesterTimeout = "接收资料愈时 !";
inline constexpr const char* kTimeout = "接收资料愈时";
inline constexpr const char* kBadCheck = "接收资料中检查码错误 !!!";
inline constexpr const char* kMalformed = "接收资料中格式错误 !!!";
inline constexpr const char* kEchoMismatch = "写入资料比对错误 !!!";
inline constexpr const char* kUnknownCommand = "未知的指令   !!!";
inline constexpr const char* kWrongAddress = "功能地址错误";
inline constexpr const char* kWriteErrorPrefix = "写入错误 : ";
inline constexpr const char* kReadErrorPrefix = "读取错误 : ";
inline constexpr const char* kReplyIncorrect = "接收资料不正确";
inline constexpr const char* kInputFault = "输入量测位稳定或机台损坏";
inline constexpr const char* kNoSerialPort = "通讯端口不存在";

// Transfers (parameter sets, programs, menus): why one stopped, and what the controller holds.
inline constexpr const char* kStationChanged = "监控机台已变更";
inline constexpr const char* kStationGone = "监控机台已离线";
// On a dropped station: why it dropped and, when it never answered, what to check.
inline constexpr const char* kStationDropped = "断线: ";
inline constexpr const char* kCheckLineSettings = " (从未回应, 请检查通讯设定: 传输速度, 同位位, 通讯格式)";
inline constexpr const char* kMonitorReset = "监控画面已重置";
inline constexpr const char* kTransferComplete = "传输完成";
inline constexpr const char* kTransferCancelled = "传输已取消";
inline constexpr const char* kTransferStopped = "传输中断";
inline constexpr const char* kTransferFailed = "传输失败";
inline constexpr const char* kSlotsMissing = "个位置未读到";
// The journal of unfinished transfers could not be saved (the transfer itself goes on).
inline constexpr const char* kJournalNotKept = "传输记录无法保存";

// Single-command tester
inline constexpr const char* kReadLength = "读取资料长度";
inline constexpr const char* kWriteValue = "写入资料内容";
inline constexpr const char* kReadBitLength = "读取位长度";
inline constexpr const char* kBitValue = "资料内容";
inline constexpr const char* kUserData = "资料";
inline constexpr const char* kRepeatSend = "重复传送";
inline constexpr const char* kStop = "停止";

// PC and controller communication settings
inline constexpr const char* kSettingsNotSaved = "资料无法储存 !!! 磁盘已满或写保护保护.";
inline constexpr const char* kDetectPrompt = "按下 [开始] 启动自动侦测";
inline constexpr const char* kStart = "开始";
inline constexpr const char* kCancel = "取消";
inline constexpr const char* kColumnAddress = " 通讯地址";
inline constexpr const char* kColumnProtocol = " 通讯协议";
inline constexpr const char* kRemainingTime = "预估完成剩余时间:";
inline constexpr const char* kMinutes = "分";
inline constexpr const char* kSeconds = " 秒";
inline constexpr const char* kScanFinished = "搜寻完毕,发现 ";
inline constexpr const char* kScanAbandoned = "放弃搜寻,发现 ";
inline constexpr const char* kRecordsFound = " 笔资料";
inline constexpr const char* kControllerProtocolPrompt = "按下设定按键变更RX5通讯协议";
inline constexpr const char* kProtocolChanging = "RX5 通讯协议设定中";
inline constexpr const char* kProtocolChanged = "RX5 通讯协议设定完成";
inline constexpr const char* kProtocolReplyWrong = "资料错误,设定失败";
inline constexpr const char* kProtocolNoReply = "接收愈时,设定失败";
// The protocol change asks who answers first: only an RX5 takes a new protocol, and the new
// address must be nobody's. After a write whose echo was lost it looks for the controller and
// says where it answers (after " : ").
inline constexpr const char* kProtocolAddressTaken = "新的通讯地址已有控制器回应,设定失败";
inline constexpr const char* kProtocolAnswersAtNew = "控制器已使用新的通讯协议及站号";
inline constexpr const char* kProtocolAnswersAtOld = "控制器仍使用原来的通讯协议及站号";
inline constexpr const char* kProtocolAnswersNowhere = "控制器在新旧通讯协议下皆无回应";
inline constexpr const char* kProtocolStopped = "RX5 通讯协议设定已中断";
inline constexpr const char* kSyncSetLine1 = "自动同步功能设定完成...";
inline constexpr const char* kSyncSetLine2 = "请关闭RX5电源,连接RX9000后重新开机以使用自动设定功能";
inline constexpr const char* kSettingsChangingLine1 = "设定更改中...";
inline constexpr const char* kSettingsChangingLine2 = "会使用几秒时间,请耐心等候!";

// Firmware update
inline constexpr const char* kFirmwareFileFilter = "Korvan控制器更新软件档案(*.ku)|*.KU";
inline constexpr const char* kUnknownModel = "未知";
inline constexpr const char* kProgramChecksumWrong = "程序检查码错误 !";
inline constexpr const char* kFileContentOrLengthWrong = "资料内容或档案长度错误 !";
inline constexpr const char* kUpdateStartFailed = "启动更新程序功能失败";
inline constexpr const char* kOptionByteWrong = "选项字节错误";
inline constexpr const char* kClearMemoryFailed = "清除内存动作失败";
inline constexpr const char* kWriteMemoryFailed = "写入内存动作失败";
inline constexpr const char* kMemoryChecksumWrong = "记忆体检查码错误";
inline constexpr const char* kLoaderChecksumWrong = "接收资料检查码错误";
inline constexpr const char* kUpdateSucceeded = "软件成功更新";
inline constexpr const char* kStepReadOptionByte = "读取选项字节";
inline constexpr const char* kStepClearMemory = "清除内存内容";
inline constexpr const char* kStepVerifyChecksum = "验证记忆体检查码";
inline constexpr const char* kStepWriting = "写入资料中 ...";
inline constexpr const char* kPortMissingSuffix = " 不存在 !";
inline constexpr const char* kPortMissingPrefix = "通讯端口 COM";
// A number field holds text that is no whole number: "'12a' 不是有效的整数".
inline constexpr const char* kNotAnInteger = " 不是有效的整数";
// Closing the update window while an update runs: the question, and what the user is told after
// an abort (the controller waits in its loader, where the next update starts again).
inline constexpr const char* kAbortUpdateQuestion =
    "软件更新进行中, 中止更新并关闭窗口 ?";
inline constexpr const char* kUpdateAborted =
    "软件更新已中止, 控制器停留在更新程序中, 请重新执行软件更新。";
// Before its loader is entered the controller at the address is identified: an image goes only
// into a controller of its own model, and one that does not answer (it may wait in its loader
// already) only when the user chose to recover it.
inline constexpr const char* kUpdateModelMismatch = "控制器机种与更新档案不符,未执行更新 : ";
inline constexpr const char* kUpdateNoAnswer =
    "通讯地址无回应,未执行更新。控制器若已在更新程序中,请选择恢复更新后重新执行";
inline constexpr const char* kUpdateNotIdentified = "无法确认控制器机种,未执行更新";
inline constexpr const char* kUpdateRecovering = "控制器无回应,依选择视为已在更新程序中,恢复更新";
inline constexpr const char* kRecoverChoice = "恢复更新 (控制器已在更新程序中)";
// After "接收资料愈时" when an RX2's loader does not answer.
inline constexpr const char* kRx2LoaderHint = " : 请先将RX2开机进入更新程序后再执行软件更新";
// Shown when an RX2 update file is opened, before the update starts: the RX2 does not enter its
// loader on request.
inline constexpr const char* kRx2EnterLoaderFirst = "请先将RX2开机进入更新程序后再执行软件更新";
// What an update stopped on request leaves in the controller.
inline constexpr const char* kUpdateStopped = "软件更新已中断 : ";
inline constexpr const char* kHeldOwnProgram = "控制器仍执行原有软件";
inline constexpr const char* kHeldLoaderIntact = "控制器停留在更新程序中,原有软件尚未清除";
inline constexpr const char* kHeldLoaderPartial = "控制器停留在更新程序中,软件未完整写入,请重新执行软件更新";
inline constexpr const char* kUpdateStartsLine1 = "准备开始更新RX5 软件";
inline constexpr const char* kUpdateStartsLine2 = "请稍待一会,RX5正在启动更新程序";
inline constexpr const char* kUpdateDoneLine1 = "软件更新完成";
inline constexpr const char* kUpdateDoneRx5Line2 = "软件已经更新完成且开始动作,谢谢使用Korvan产品";
inline constexpr const char* kUpdateDoneRx2Line2 = "请关闭Korvan控制器电源并重新开机以使用新的软件";

// Monitor, parameters and parameter files
inline constexpr const char* kParameterFileFilter = "Korvan控制器设定参数档案(*.par)|*.PAR";
inline constexpr const char* kParameterFileExtension = "par";
inline constexpr const char* kOverwriteFile = "覆盖档案 : ";
inline constexpr const char* kParametersSaved = "参数存盘完成";
inline constexpr const char* kParametersRead = "参数成功读取完成";
inline constexpr const char* kDoneCaption = "完成";
inline constexpr const char* kSaveFailed = "储存档案失败";
inline constexpr const char* kUploadDone = "成功将参数上载至计算机内存中";
inline constexpr const char* kUploadDoneCaption = "上载完成";
inline constexpr const char* kModelDiffers = "计算机内存内资料与将写入的机种不同, 是否要继续执行 ?";
inline constexpr const char* kBroadcastConfirm = "通讯连接的机台都将被设定,请确定机种及版本,是否要继续 ?";
inline constexpr const char* kModelConfirmCaption = "机种确认";
inline constexpr const char* kEnableCommWriteFirst = "请先将通讯写入功能打开";
inline constexpr const char* kSwitchSvControlFirst = "请先将【SV控制】切换为固定SV或斜率SV ";
inline constexpr const char* kFirmwareVersionPrefix = "软件版本 ";
inline constexpr const char* kNotAccessible = "无法存取";
inline constexpr const char* kOutput1 = "输出一";
inline constexpr const char* kOutput2 = "输出二";
inline constexpr const char* kHeatCool = "加热/冷却";
inline constexpr const char* kCommWrite = "通讯写入";
inline constexpr const char* kStationPrefix = "监控机台 ";
inline constexpr const char* kDisconnect = "取消联机";
inline constexpr const char* kConnectedSuffix = " (联机中)";
inline constexpr const char* kConnect = "开始联机";
inline constexpr const char* kPleaseWait = "请稍待...";
inline constexpr const char* kSensorOpen = "传感器未接";
inline constexpr const char* kSignalError = "信号错误";
inline constexpr const char* kOutOfRange = "超过范围";
inline constexpr const char* kMemoryFailure = "内存失效";
inline constexpr const char* kIllegalFunctionOrModel = "非法功能函数或不正确的机种";
// A number typed into the parameter panel that its register cannot take; the limits follow.
inline constexpr const char* kEntryOutOfRange = "输入数值超过范围 !!!";
// A parameter entry that is no number: "'1x' 不是有效的数值 (0.0 ~ 999.9)".
inline constexpr const char* kNotANumber = " 不是有效的数值";
// A password the controller did not take: the protection stays as it was.
inline constexpr const char* kPasswordRefused = "密码不符, 保护设定未变更";
inline constexpr const char* kFactoryResetConfirm = "将会回复出厂设定参数,是否继续执行 ?";
inline constexpr const char* kClearAdjustConfirm = "将会清除输入调整参数,是否继续执行 ?";
inline constexpr const char* kAllNormal = "一切正常";

// Recorder
inline constexpr const char* kRecordFileFilter = "Korvan控制器记录档案 (*.rec)|*.REC";
inline constexpr const char* kRecordFileExtension = "rec";
inline constexpr const char* kStartRecordingHint = "按此资料开始纪录";
inline constexpr const char* kStopRecordingHint = "按此停止资料撷取";

// Ramp/soak program editor and menu editor
inline constexpr const char* kProgramFileFilter = "Korvan控制器程序参数设定档案 (*.r$s)|*.R$S";
inline constexpr const char* kMenuFileFilter = "Korvan控制器选单参数设定档案 (*.m$s)|*.M$S";
// What a name saved without an extension gets, so that the filters above show the file.
inline constexpr const char* kProgramFileExtension = "r$s";
inline constexpr const char* kMenuFileExtension = "m$s";
inline constexpr const char* kColumnValidSteps = "有效步骤";
inline constexpr const char* kProgramPrefix = "程序 ";
inline constexpr const char* kColumnTarget = "目标设定";
inline constexpr const char* kColumnTime = "设定时间";
inline constexpr const char* kColumnCycles = "执行循环";
inline constexpr const char* kColumnLink = "连结程序";
inline constexpr const char* kReading = "读取中...";
inline constexpr const char* kWriting = "写入中...";
inline constexpr const char* kProgramEnd = "结束";
inline constexpr const char* kProgramStop = "停止";
inline constexpr const char* kStepCount = "步骤数目";
inline constexpr const char* kHours = "时";

// Shared file-error message boxes: text and caption
inline constexpr const char* kFileErrorText = "无法执行下列动作: 开启档案, 读取或搜寻资料";
inline constexpr const char* kFileErrorCaption = "档案错误";
inline constexpr const char* kMemoryErrorText = "无法执行将档案资料读入计算机内存中";
inline constexpr const char* kMemoryErrorCaption = "内存错误";
inline constexpr const char* kDataErrorText = "资料内容或档案长度错误 !";
inline constexpr const char* kDataErrorCaption = "资料错误";

}  // namespace korvan::msg
