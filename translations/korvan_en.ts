<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>korvan</name>
    <message>
        <source>关于本程序</source>
        <translation>About this program</translation>
    </message>
    <message>
        <source>Korvan数字控制器通讯程序</source>
        <translation>Korvan digital controller communication program</translation>
    </message>
    <message>
        <source>仅供RX1,RX2,RX5.RX7系列使用</source>
        <translation>For RX1,RX2,RX5.RX7 series only</translation>
    </message>
    <message>
        <source>软件版本 1.0.0.16</source>
        <translation>Version 1.0.0.16</translation>
    </message>
    <message>
        <source>建议使用最佳屏幕分辨率 800 x 600</source>
        <translation>Recommended screen resolution 800 x 600</translation>
    </message>
    <message>
        <source>设定曲线</source>
        <translation>SV curve</translation>
    </message>
    <message>
        <source>实际 PV</source>
        <translation>Actual PV</translation>
    </message>
    <message>
        <source>地址 %1  %2</source>
        <translation>Address %1  %2</translation>
    </message>
    <message>
        <source>存为CSV</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>存为文本</source>
        <translation>Save as text</translation>
    </message>
    <message>
        <source>文本 (*.txt)</source>
        <translation>Text (*.txt)</translation>
    </message>
    <message>
        <source> - 演示线路 (模拟控制器)</source>
        <translation> - Demo line (simulated controllers)</translation>
    </message>
    <message>
        <source> (演示线路)</source>
        <translation> (demo line)</translation>
    </message>
    <message>
        <source>record and verified. Progress on standard error; prints &quot;软件成功更新&quot; or the text that ended
</source>
        <translation>record and verified. Progress on standard error; prints &quot;Firmware updated successfully&quot; or the text that ended
</translation>
    </message>
    <message>
        <source>of the 93 items (codes 101..126, 201..235, 301..332) its menu level (运转 operation, 调整
</source>
        <translation>of the 93 items (codes 101..126, 201..235, 301..332) its menu level (Oper. = operation, Adj. =
</translation>
    </message>
    <message>
        <source>adjustment, 设定 setting) and whether it is hidden (隐藏) or shown (显示). The file is the
</source>
        <translation>adjustment, Setup = setting) and whether it is hidden (Hidden) or shown (Shown). The file is the
</translation>
    </message>
    <message>
        <source>new settings and the old ones. Prints &quot;RX5 通讯协议设定完成&quot; or the failure text, and where the
</source>
        <translation>new settings and the old ones. Prints &quot;RX5 protocol setting complete&quot; or the failure text, and where the
</translation>
    </message>
    <message>
        <source>the refusal (&quot;写入错误 : ...&quot;), an echo that differs, a damaged reply or the time-out.
</source>
        <translation>the refusal (&quot;Write error : ...&quot;), an echo that differs, a damaged reply or the time-out.
</translation>
    </message>
    <message>
        <source>a refusal prints the text the window shows (&quot;非法功能函数或不正确的机种&quot;).</source>
        <translation>a refusal prints the text the window shows (&quot;Illegal function or wrong model&quot;).</translation>
    </message>
    <message>
        <source>; 重新执行: </source>
        <translation>; run again: </translation>
    </message>
    <message>
        <source>the model and version with &quot;成功将参数上载至计算机内存中&quot; on standard output.</source>
        <translation>the model and version with &quot;: parameters successfully uploaded to PC memory&quot; on standard output.</translation>
    </message>
    <message>
        <source>参数下载</source>
        <translation>parameter download</translation>
    </message>
    <message>
        <source>参数广播</source>
        <translation>parameter broadcast</translation>
    </message>
    <message>
        <source>程序写入</source>
        <translation>program write</translation>
    </message>
    <message>
        <source>选单写入</source>
        <translation>menu write</translation>
    </message>
    <message>
        <source>轫体更新</source>
        <translation>firmware update</translation>
    </message>
    <message>
        <source>未完成</source>
        <translation> not finished</translation>
    </message>
    <message>
        <source>失败</source>
        <translation> failed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation> cancelled</translation>
    </message>
    <message>
        <source>上次的</source>
        <translation>Last </translation>
    </message>
    <message>
        <source> (地址 </source>
        <translation> (address </translation>
    </message>
    <message>
        <source>, 已写入 </source>
        <translation>, written </translation>
    </message>
    <message>
        <source> 项</source>
        <translation> items</translation>
    </message>
    <message>
        <source>, 档案 </source>
        <translation>, file </translation>
    </message>
    <message>
        <source>同步位        停止位      传输格式</source>
        <translation>Parity        Stop bits      Format</translation>
    </message>
    <message>
        <source>通讯端口</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>传输速度</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>同位位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无同位</source>
        <translation>None</translation>
    </message>
    <message>
        <source>偶同位</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>奇同位</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>位长度</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>7 位</source>
        <translation>7 bits</translation>
    </message>
    <message>
        <source>8 位</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>1 位</source>
        <translation>1 bit</translation>
    </message>
    <message>
        <source>2 位</source>
        <translation>2 bits</translation>
    </message>
    <message>
        <source>通讯格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>储存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>侦测通讯协议</source>
        <translation>Detect protocol</translation>
    </message>
    <message>
        <source>通讯地址     传输速率      位长度</source>
        <translation>Address     Baud rate      Data bits</translation>
    </message>
    <message>
        <source>全部搜尋</source>
        <translation>Search all</translation>
    </message>
    <message>
        <source>全部搜寻</source>
        <translation>Search all</translation>
    </message>
    <message>
        <source>7 位元</source>
        <translation>7 bits</translation>
    </message>
    <message>
        <source>8 位元</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>奇同位Odd</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶同位Even</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>無同位位元</source>
        <translation>None</translation>
    </message>
    <message>
        <source>1 停止位</source>
        <translation>1 stop bit</translation>
    </message>
    <message>
        <source>2 停止位</source>
        <translation>2 stop bits</translation>
    </message>
    <message>
        <source>设定</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>变更 RX5 通讯协议</source>
        <translation>Change RX5 protocol</translation>
    </message>
    <message>
        <source>通讯地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>传输速率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>无同位位</source>
        <translation>None</translation>
    </message>
    <message>
        <source>通讯协议及站号自动同步功能开启</source>
        <translation>Enable auto-sync of protocol and address</translation>
    </message>
    <message>
        <source>連線上RX5設成相同通訊協定,站號依次遞增</source>
        <translation>RX5s on the line get the same protocol, addresses counting up</translation>
    </message>
    <message>
        <source>Korvan控制器通讯协议设定</source>
        <translation>Korvan controller protocol settings</translation>
    </message>
    <message>
        <source>非法功能函数 !!!</source>
        <translation>Illegal function !!!</translation>
    </message>
    <message>
        <source>非法功能地址 !!!</source>
        <translation>Illegal address !!!</translation>
    </message>
    <message>
        <source>非法资料内容 !!!</source>
        <translation>Illegal data value !!!</translation>
    </message>
    <message>
        <source>不合法的指令 !!!</source>
        <translation>Illegal command !!!</translation>
    </message>
    <message>
        <source>非法资料封包 !!!</source>
        <translation>Illegal data packet !!!</translation>
    </message>
    <message>
        <source>资料量不足   !!!</source>
        <translation>Too little data   !!!</translation>
    </message>
    <message>
        <source>资料内容过多 !!!</source>
        <translation>Too much data !!!</translation>
    </message>
    <message>
        <source>不正确ASCII格式 !!!</source>
        <translation>Bad ASCII format !!!</translation>
    </message>
    <message>
        <source>未知的错误   !!!</source>
        <translation>Unknown error   !!!</translation>
    </message>
    <message>
        <source>通讯端口使用中,请先结束其它程序!!!</source>
        <translation>Port in use, please close the other program first!!!</translation>
    </message>
    <message>
        <source> (使用中: </source>
        <translation> (in use by: </translation>
    </message>
    <message>
        <source>接收资料愈时 !</source>
        <translation>Receive time-out !</translation>
    </message>
    <message>
        <source>接收资料愈时</source>
        <translation>Receive time-out</translation>
    </message>
    <message>
        <source>接收资料中检查码错误 !!!</source>
        <translation>Checksum error in received data !!!</translation>
    </message>
    <message>
        <source>接收资料中格式错误 !!!</source>
        <translation>Format error in received data !!!</translation>
    </message>
    <message>
        <source>写入资料比对错误 !!!</source>
        <translation>Written data mismatch !!!</translation>
    </message>
    <message>
        <source>未知的指令   !!!</source>
        <translation>Unknown command   !!!</translation>
    </message>
    <message>
        <source>功能地址错误</source>
        <translation>Wrong address</translation>
    </message>
    <message>
        <source>写入错误 : </source>
        <translation>Write error : </translation>
    </message>
    <message>
        <source>读取错误 : </source>
        <translation>Read error : </translation>
    </message>
    <message>
        <source>接收资料不正确</source>
        <translation>Received data incorrect</translation>
    </message>
    <message>
        <source>输入量测位稳定或机台损坏</source>
        <translation>Input measurement unstable or controller faulty</translation>
    </message>
    <message>
        <source>通讯端口不存在</source>
        <translation>Port does not exist</translation>
    </message>
    <message>
        <source>监控机台已变更</source>
        <translation>Monitored controller changed</translation>
    </message>
    <message>
        <source>监控机台已离线</source>
        <translation>Monitored controller offline</translation>
    </message>
    <message>
        <source>断线: </source>
        <translation>Disconnected: </translation>
    </message>
    <message>
        <source> (从未回应, 请检查通讯设定: 传输速度, 同位位, 通讯格式)</source>
        <translation> (never answered, check the line settings: baud rate, parity, format)</translation>
    </message>
    <message>
        <source>监控画面已重置</source>
        <translation>Monitor view reset</translation>
    </message>
    <message>
        <source>传输完成</source>
        <translation>Transfer complete</translation>
    </message>
    <message>
        <source>传输已取消</source>
        <translation>Transfer cancelled</translation>
    </message>
    <message>
        <source>传输中断</source>
        <translation>Transfer stopped</translation>
    </message>
    <message>
        <source>传输失败</source>
        <translation>Transfer failed</translation>
    </message>
    <message>
        <source>个位置未读到</source>
        <translation>slots not read</translation>
    </message>
    <message>
        <source>传输记录无法保存</source>
        <translation>Transfer journal could not be saved</translation>
    </message>
    <message>
        <source>读取资料长度</source>
        <translation>Read length</translation>
    </message>
    <message>
        <source>写入资料内容</source>
        <translation>Write value</translation>
    </message>
    <message>
        <source>读取位长度</source>
        <translation>Bit count</translation>
    </message>
    <message>
        <source>资料内容</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>资料</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>重复传送</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>资料无法储存 !!! 磁盘已满或写保护保护.</source>
        <translation>Data cannot be saved !!! Disk full or write-protected.</translation>
    </message>
    <message>
        <source>按下 [开始] 启动自动侦测</source>
        <translation>Press [Start] to begin auto-detection</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source> 通讯地址</source>
        <translation> Address</translation>
    </message>
    <message>
        <source> 通讯协议</source>
        <translation> Protocol</translation>
    </message>
    <message>
        <source>预估完成剩余时间:</source>
        <translation>Estimated time left: </translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> sec</translation>
    </message>
    <message>
        <source>搜寻完毕,发现 </source>
        <translation>Search finished, found </translation>
    </message>
    <message>
        <source>放弃搜寻,发现 </source>
        <translation>Search abandoned, found </translation>
    </message>
    <message>
        <source> 笔资料</source>
        <translation> records</translation>
    </message>
    <message>
        <source>按下设定按键变更RX5通讯协议</source>
        <translation>Press Setup to change the RX5 protocol</translation>
    </message>
    <message>
        <source>RX5 通讯协议设定中</source>
        <translation>Setting RX5 protocol</translation>
    </message>
    <message>
        <source>RX5 通讯协议设定完成</source>
        <translation>RX5 protocol setting complete</translation>
    </message>
    <message>
        <source>资料错误,设定失败</source>
        <translation>Data error, setting failed</translation>
    </message>
    <message>
        <source>接收愈时,设定失败</source>
        <translation>Receive time-out, setting failed</translation>
    </message>
    <message>
        <source>新的通讯地址已有控制器回应,设定失败</source>
        <translation>A controller already answers at the new address, setting failed</translation>
    </message>
    <message>
        <source>控制器已使用新的通讯协议及站号</source>
        <translation>Controller uses the new protocol and address</translation>
    </message>
    <message>
        <source>控制器仍使用原来的通讯协议及站号</source>
        <translation>Controller still uses the old protocol and address</translation>
    </message>
    <message>
        <source>控制器在新旧通讯协议下皆无回应</source>
        <translation>Controller answers under neither the new nor the old protocol</translation>
    </message>
    <message>
        <source>RX5 通讯协议设定已中断</source>
        <translation>RX5 protocol setting stopped</translation>
    </message>
    <message>
        <source>自动同步功能设定完成...</source>
        <translation>Auto-sync set up...</translation>
    </message>
    <message>
        <source>请关闭RX5电源,连接RX9000后重新开机以使用自动设定功能</source>
        <translation>Switch the RX5 off, connect the RX9000 and switch it on again to use auto setting</translation>
    </message>
    <message>
        <source>设定更改中...</source>
        <translation>Changing settings...</translation>
    </message>
    <message>
        <source>会使用几秒时间,请耐心等候!</source>
        <translation>This takes a few seconds, please wait!</translation>
    </message>
    <message>
        <source>Korvan控制器更新软件档案(*.ku)|*.KU</source>
        <translation>Korvan controller update files (*.ku)|*.KU</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>程序检查码错误 !</source>
        <translation>Program checksum error !</translation>
    </message>
    <message>
        <source>资料内容或档案长度错误 !</source>
        <translation>Data or file length error !</translation>
    </message>
    <message>
        <source>启动更新程序功能失败</source>
        <translation>Could not start the loader</translation>
    </message>
    <message>
        <source>选项字节错误</source>
        <translation>Option byte error</translation>
    </message>
    <message>
        <source>清除内存动作失败</source>
        <translation>Memory erase failed</translation>
    </message>
    <message>
        <source>写入内存动作失败</source>
        <translation>Memory write failed</translation>
    </message>
    <message>
        <source>记忆体检查码错误</source>
        <translation>Memory checksum error</translation>
    </message>
    <message>
        <source>接收资料检查码错误</source>
        <translation>Received data checksum error</translation>
    </message>
    <message>
        <source>软件成功更新</source>
        <translation>Firmware updated successfully</translation>
    </message>
    <message>
        <source>读取选项字节</source>
        <translation>Reading option byte</translation>
    </message>
    <message>
        <source>清除内存内容</source>
        <translation>Erasing memory</translation>
    </message>
    <message>
        <source>验证记忆体检查码</source>
        <translation>Verifying memory checksum</translation>
    </message>
    <message>
        <source>写入资料中 ...</source>
        <translation>Writing data ...</translation>
    </message>
    <message>
        <source> 不存在 !</source>
        <translation> does not exist !</translation>
    </message>
    <message>
        <source>通讯端口 COM</source>
        <translation>Port COM</translation>
    </message>
    <message>
        <source> 不是有效的整数</source>
        <translation> is not a valid integer</translation>
    </message>
    <message>
        <source>软件更新进行中, 中止更新并关闭窗口 ?</source>
        <translation>Firmware update running, abort it and close the window?</translation>
    </message>
    <message>
        <source>软件更新已中止, 控制器停留在更新程序中, 请重新执行软件更新。</source>
        <translation>Firmware update aborted, the controller stays in its loader, please run the update again.</translation>
    </message>
    <message>
        <source>控制器机种与更新档案不符,未执行更新 : </source>
        <translation>Controller model does not match the update file, not updated : </translation>
    </message>
    <message>
        <source>通讯地址无回应,未执行更新。控制器若已在更新程序中,请选择恢复更新后重新执行</source>
        <translation>No answer at the address, not updated. If the controller is already in its loader, tick Resume update and run again</translation>
    </message>
    <message>
        <source>无法确认控制器机种,未执行更新</source>
        <translation>Cannot identify the controller model, not updated</translation>
    </message>
    <message>
        <source>控制器无回应,依选择视为已在更新程序中,恢复更新</source>
        <translation>Controller does not answer, taken as in its loader as chosen, resuming update</translation>
    </message>
    <message>
        <source>恢复更新 (控制器已在更新程序中)</source>
        <translation>Resume update (controller already in loader)</translation>
    </message>
    <message>
        <source> : 请先将RX2开机进入更新程序后再执行软件更新</source>
        <translation> : switch the RX2 on into its loader first, then run the update</translation>
    </message>
    <message>
        <source>请先将RX2开机进入更新程序后再执行软件更新</source>
        <translation>Switch the RX2 on into its loader first, then run the update</translation>
    </message>
    <message>
        <source>软件更新已中断 : </source>
        <translation>Firmware update stopped : </translation>
    </message>
    <message>
        <source>控制器仍执行原有软件</source>
        <translation>Controller still runs its old firmware</translation>
    </message>
    <message>
        <source>控制器停留在更新程序中,原有软件尚未清除</source>
        <translation>Controller stays in its loader, old firmware not yet erased</translation>
    </message>
    <message>
        <source>控制器停留在更新程序中,软件未完整写入,请重新执行软件更新</source>
        <translation>Controller stays in its loader, firmware not fully written, please run the update again</translation>
    </message>
    <message>
        <source>准备开始更新RX5 软件</source>
        <translation>Ready to update the RX5 firmware</translation>
    </message>
    <message>
        <source>请稍待一会,RX5正在启动更新程序</source>
        <translation>Please wait, the RX5 is starting its loader</translation>
    </message>
    <message>
        <source>软件更新完成</source>
        <translation>Firmware update complete</translation>
    </message>
    <message>
        <source>软件已经更新完成且开始动作,谢谢使用Korvan产品</source>
        <translation>Firmware updated and running, thank you for using Korvan products</translation>
    </message>
    <message>
        <source>请关闭Korvan控制器电源并重新开机以使用新的软件</source>
        <translation>Switch the Korvan controller off and on again to use the new firmware</translation>
    </message>
    <message>
        <source>Korvan控制器设定参数档案(*.par)|*.PAR</source>
        <translation>Korvan controller parameter files (*.par)|*.PAR</translation>
    </message>
    <message>
        <source>覆盖档案 : </source>
        <translation>Overwrite file : </translation>
    </message>
    <message>
        <source>参数存盘完成</source>
        <translation>: parameters saved</translation>
    </message>
    <message>
        <source>参数成功读取完成</source>
        <translation>: parameters read successfully</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>储存档案失败</source>
        <translation>Could not save the file</translation>
    </message>
    <message>
        <source>成功将参数上载至计算机内存中</source>
        <translation>: parameters successfully uploaded to PC memory</translation>
    </message>
    <message>
        <source>上载完成</source>
        <translation>Upload complete</translation>
    </message>
    <message>
        <source>计算机内存内资料与将写入的机种不同, 是否要继续执行 ?</source>
        <translation>The data in PC memory is for another model than the one to be written, continue?</translation>
    </message>
    <message>
        <source>通讯连接的机台都将被设定,请确定机种及版本,是否要继续 ?</source>
        <translation>All controllers on the line will be set, check model and version. Continue?</translation>
    </message>
    <message>
        <source>机种确认</source>
        <translation>Confirm model</translation>
    </message>
    <message>
        <source>请先将通讯写入功能打开</source>
        <translation>Please enable Comm. write first</translation>
    </message>
    <message>
        <source>请先将【SV控制】切换为固定SV或斜率SV </source>
        <translation>Please switch [SV control] to Fixed SV or Slope SV first </translation>
    </message>
    <message>
        <source>软件版本 </source>
        <translation>Firmware </translation>
    </message>
    <message>
        <source>无法存取</source>
        <translation>No access</translation>
    </message>
    <message>
        <source>输出一</source>
        <translation>Out 1</translation>
    </message>
    <message>
        <source>输出二</source>
        <translation>Out 2</translation>
    </message>
    <message>
        <source>加热/冷却</source>
        <translation>Heat/Cool</translation>
    </message>
    <message>
        <source>通讯写入</source>
        <translation>Comm. write</translation>
    </message>
    <message>
        <source>监控机台 </source>
        <translation>Controller </translation>
    </message>
    <message>
        <source>取消联机</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source> (联机中)</source>
        <translation> (connected)</translation>
    </message>
    <message>
        <source>开始联机</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>请稍待...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>传感器未接</source>
        <translation>Sensor open</translation>
    </message>
    <message>
        <source>信号错误</source>
        <translation>Signal error</translation>
    </message>
    <message>
        <source>超过范围</source>
        <translation>Out of range</translation>
    </message>
    <message>
        <source>内存失效</source>
        <translation>Memory failure</translation>
    </message>
    <message>
        <source>非法功能函数或不正确的机种</source>
        <translation>Illegal function or wrong model</translation>
    </message>
    <message>
        <source>输入数值超过范围 !!!</source>
        <translation>Value out of range !!!</translation>
    </message>
    <message>
        <source> 不是有效的数值</source>
        <translation> is not a valid number</translation>
    </message>
    <message>
        <source>密码不符, 保护设定未变更</source>
        <translation>Wrong password, protection unchanged</translation>
    </message>
    <message>
        <source>将会回复出厂设定参数,是否继续执行 ?</source>
        <translation>This restores the factory settings, continue?</translation>
    </message>
    <message>
        <source>将会清除输入调整参数,是否继续执行 ?</source>
        <translation>This clears the input adjustment values, continue?</translation>
    </message>
    <message>
        <source>一切正常</source>
        <translation>All normal</translation>
    </message>
    <message>
        <source>Korvan控制器记录档案 (*.rec)|*.REC</source>
        <translation>Korvan controller record files (*.rec)|*.REC</translation>
    </message>
    <message>
        <source>按此资料开始纪录</source>
        <translation>Click to start recording</translation>
    </message>
    <message>
        <source>按此停止资料撷取</source>
        <translation>Click to stop data capture</translation>
    </message>
    <message>
        <source>Korvan控制器程序参数设定档案 (*.r$s)|*.R$S</source>
        <translation>Korvan controller program files (*.r$s)|*.R$S</translation>
    </message>
    <message>
        <source>Korvan控制器选单参数设定档案 (*.m$s)|*.M$S</source>
        <translation>Korvan controller menu files (*.m$s)|*.M$S</translation>
    </message>
    <message>
        <source>有效步骤</source>
        <translation>Valid steps</translation>
    </message>
    <message>
        <source>程序 </source>
        <translation>Pgm </translation>
    </message>
    <message>
        <source>目标设定</source>
        <translation>SP </translation>
    </message>
    <message>
        <source>设定时间</source>
        <translation>Time </translation>
    </message>
    <message>
        <source>执行循环</source>
        <translation>Cycles</translation>
    </message>
    <message>
        <source>连结程序</source>
        <translation>Link prog.</translation>
    </message>
    <message>
        <source>读取中...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>写入中...</source>
        <translation>Writing...</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>步骤数目</source>
        <translation>Step count</translation>
    </message>
    <message>
        <source>时</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>无法执行下列动作: 开启档案, 读取或搜寻资料</source>
        <translation>Cannot do one of: open the file, read or seek data</translation>
    </message>
    <message>
        <source>档案错误</source>
        <translation>File error</translation>
    </message>
    <message>
        <source>无法执行将档案资料读入计算机内存中</source>
        <translation>Cannot read the file data into PC memory</translation>
    </message>
    <message>
        <source>内存错误</source>
        <translation>Memory error</translation>
    </message>
    <message>
        <source>资料错误</source>
        <translation>Data error</translation>
    </message>
    <message>
        <source>请检查转接器是否已插上</source>
        <translation>check that the adapter is plugged in</translation>
    </message>
    <message>
        <source>请将用户加入 dialout 组 (sudo usermod -aG dialout $USER) 后重新登录</source>
        <translation>add the user to the dialout group (sudo usermod -aG dialout $USER) and log in again</translation>
    </message>
    <message>
        <source> 没有对应的串行设备, </source>
        <translation> has no serial device, </translation>
    </message>
    <message>
        <source> (也可以在 ~/.config/korvan/ports.conf 或 $KORVAN_PORTS 中指定, 例如 </source>
        <translation> (can also be set in ~/.config/korvan/ports.conf or $KORVAN_PORTS, e.g. </translation>
    </message>
    <message>
        <source> 不存在, </source>
        <translation> does not exist, </translation>
    </message>
    <message>
        <source>没有权限打开 </source>
        <translation>No permission to open </translation>
    </message>
    <message>
        <source> 已被其它程序使用</source>
        <translation> is used by another program</translation>
    </message>
    <message>
        <source>无法打开 </source>
        <translation>Cannot open </translation>
    </message>
    <message>
        <source>: 没有权限或已被其它程序使用; 在 Linux 上</source>
        <translation>: no permission or used by another program; on Linux </translation>
    </message>
    <message>
        <source> 不是串行端口</source>
        <translation> is not a serial port</translation>
    </message>
    <message>
        <source>: 不支持传输速度 </source>
        <translation>: baud rate not supported </translation>
    </message>
    <message>
        <source>: 无法设定通讯参数: </source>
        <translation>: cannot set line parameters: </translation>
    </message>
    <message>
        <source>读取监控机台设定值</source>
        <translation>Read settings from controller</translation>
    </message>
    <message>
        <source>参数值写入监控机台</source>
        <translation>Write settings to controller</translation>
    </message>
    <message>
        <source>广播写入</source>
        <translation>Broadcast write</translation>
    </message>
    <message>
        <source>广播写入完成, 是否读回各联机机台的参数并与计算机内存比对 ?</source>
        <translation>Broadcast write done. Read back the parameters of each connected controller and compare with PC memory?</translation>
    </message>
    <message>
        <source>与监控机台比较</source>
        <translation>Compare with controller</translation>
    </message>
    <message>
        <source>参数全部相同</source>
        <translation>All parameters equal</translation>
    </message>
    <message>
        <source>未能读取参数</source>
        <translation>Parameters could not be read</translation>
    </message>
    <message>
        <source>机种不同, 未比对</source>
        <translation>Different model, not compared</translation>
    </message>
    <message>
        <source>以下参数不同:</source>
        <translation>These parameters differ:</translation>
    </message>
    <message>
        <source>写入 </source>
        <translation>written </translation>
    </message>
    <message>
        <source>, 读回 </source>
        <translation>, read back </translation>
    </message>
    <message>
        <source>计算机内存 </source>
        <translation>PC memory </translation>
    </message>
    <message>
        <source>, 监控机台 </source>
        <translation>, controller </translation>
    </message>
    <message>
        <source>未完成的传输</source>
        <translation>Unfinished transfer</translation>
    </message>
    <message>
        <source>是否从该档案重新写入 ?</source>
        <translation>Write again from that file?</translation>
    </message>
    <message>
        <source>请由 参数 &gt; 过程控制规划 重新写入</source>
        <translation>Write again via Parameters &gt; Ramp/soak program</translation>
    </message>
    <message>
        <source>请由 参数 &gt; 选单阶层及隐藏设定 重新写入</source>
        <translation>Write again via Parameters &gt; Menu levels and hiding</translation>
    </message>
    <message>
        <source>请由 档案 &gt; 开启旧档 载入参数档后, 以 参数 &gt; 广播写入 重新写入</source>
        <translation>Load the parameter file via File &gt; Open file, then write again via Parameters &gt; Broadcast write</translation>
    </message>
    <message>
        <source>请由 程序集 &gt; 轫体更新程序 重新更新 (控制器在更新程序中时, 勾选 恢复更新)</source>
        <translation>Update again via Tools &gt; Firmware update (if the controller is in its loader, tick Resume update)</translation>
    </message>
    <message>
        <source>请由 档案 &gt; 开启旧档 载入参数档后, 以 参数 &gt; 参数值写入监控机台 重新写入</source>
        <translation>Load the parameter file via File &gt; Open file, then write again via Parameters &gt; Write settings to controller</translation>
    </message>
    <message>
        <source>上/下限</source>
        <translation>Hi/Lo</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>自我调谐</source>
        <translation>Self-tuning</translation>
    </message>
    <message>
        <source>自动调谐</source>
        <translation>Auto-tuning</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>请输入 4 位密码</source>
        <translation>Enter the 4-digit password</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>单一指令测试</source>
        <translation>Single command test</translation>
    </message>
    <message>
        <source>通讯协议设定</source>
        <translation>Protocol settings</translation>
    </message>
    <message>
        <source>监控程序</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>纪录程序</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>轫体更新程序</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>计算机通讯协议设定</source>
        <translation>PC communication settings</translation>
    </message>
    <message>
        <source>计算机通讯协议</source>
        <translation>PC protocol</translation>
    </message>
    <message>
        <source>RX5通讯协议设定</source>
        <translation>RX5 protocol settings</translation>
    </message>
    <message>
        <source>RX5通讯协议</source>
        <translation>RX5 protocol</translation>
    </message>
    <message>
        <source>关闭本程序</source>
        <translation>Close this program</translation>
    </message>
    <message>
        <source>离开</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>通讯设定</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>程序集</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>通讯记录</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>通讯记录 (全部通讯帧)</source>
        <translation>Traffic log (all frames)</translation>
    </message>
    <message>
        <source>Korvan温控器通讯程序</source>
        <translation>Korvan temp. controller communication</translation>
    </message>
    <message>
        <source>Korvan温控器通讯监控程序 RX1/RX2/RX7</source>
        <translation>Korvan temp. controller monitor RX1/RX2/RX7</translation>
    </message>
    <message>
        <source>Korvan控制器通讯程序 1.0016 版</source>
        <translation>Korvan controller communication program version 1.0016</translation>
    </message>
    <message>
        <source>SETRX.$$$ 内容不是数字, 沿用目前的通讯设定。</source>
        <translation>SETRX.$$$ holds no number, the current communication settings are kept.</translation>
    </message>
    <message>
        <source>纪录程序正在纪录资料</source>
        <translation>The recorder is recording data</translation>
    </message>
    <message>
        <source>轫体更新进行中</source>
        <translation>A firmware update is running</translation>
    </message>
    <message>
        <source>参数传送进行中</source>
        <translation>A parameter transfer is running</translation>
    </message>
    <message>
        <source>程序参数传送进行中</source>
        <translation>A program transfer is running</translation>
    </message>
    <message>
        <source>选单参数传送进行中</source>
        <translation>A menu transfer is running</translation>
    </message>
    <message>
        <source>, 确定要离开本程序 ?</source>
        <translation>, quit anyway?</translation>
    </message>
    <message>
        <source>讯息提醒</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>讀取暫存器</source>
        <translation>Read register</translation>
    </message>
    <message>
        <source>寫入暫存器</source>
        <translation>Write register</translation>
    </message>
    <message>
        <source>多筆寫入</source>
        <translation>Multi-write</translation>
    </message>
    <message>
        <source>位元讀取</source>
        <translation>Read bits</translation>
    </message>
    <message>
        <source>位元寫入</source>
        <translation>Write bit</translation>
    </message>
    <message>
        <source>使用者定義</source>
        <translation>User defined</translation>
    </message>
    <message>
        <source>单一指令测试 (十六进制格式)</source>
        <translation>Single command test (hex format)</translation>
    </message>
    <message>
        <source>設定站號</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>通讯指令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>讀寫命令輸入選項</source>
        <translation>Read/write command choice</translation>
    </message>
    <message>
        <source>使用者自行輸入讀寫命令</source>
        <translation>Function code typed by the user</translation>
    </message>
    <message>
        <source>功能地址</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>暫存器位址</source>
        <translation>Register address</translation>
    </message>
    <message>
        <source>資料長度或內容</source>
        <translation>Data length or value</translation>
    </message>
    <message>
        <source>多笔资料内容</source>
        <translation>Multiple data</translation>
    </message>
    <message>
        <source>资料1-4     资料 5-8</source>
        <translation>Data 1-4     Data 5-8</translation>
    </message>
    <message>
        <source>LRC检查码</source>
        <translation>LRC checksum</translation>
    </message>
    <message>
        <source>檢查碼,根據通訊格式設定自行產生</source>
        <translation>Checksum, generated from the format setting</translation>
    </message>
    <message>
        <source>传送字符串</source>
        <translation>Send string</translation>
    </message>
    <message>
        <source>要由電腦傳送的字串,可修改但不會計算檢查碼</source>
        <translation>String the PC sends; editable, but the checksum is not recomputed</translation>
    </message>
    <message>
        <source>接收字符串</source>
        <translation>Reply string</translation>
    </message>
    <message>
        <source>由Korvan溫控器傳回的資料內容</source>
        <translation>Data returned by the Korvan controller</translation>
    </message>
    <message>
        <source>传送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>传送单一指令</source>
        <translation>Send one command</translation>
    </message>
    <message>
        <source>重复传送单一数据</source>
        <translation>Send the command repeatedly</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清除接收字符串</source>
        <translation>Clear the reply string</translation>
    </message>
    <message>
        <source>关闭本窗口</source>
        <translation>Close window</translation>
    </message>
    <message>
        <source>关闭本测试窗口</source>
        <translation>Close this test window</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>directory</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>device</translation>
    </message>
    <message>
        <source>特殊档案</source>
        <translation>special file</translation>
    </message>
    <message>
        <source>档案 </source>
        <translation>File </translation>
    </message>
    <message>
        <source>太大 (超过 </source>
        <translation>is too large (over </translation>
    </message>
    <message>
        <source> 字节), 不读取</source>
        <translation> bytes), not read</translation>
    </message>
    <message>
        <source>读取中途失败: </source>
        <translation>failed while reading: </translation>
    </message>
    <message>
        <source>存在但无法读取: </source>
        <translation>exists but cannot be read: </translation>
    </message>
    <message>
        <source>不存在</source>
        <translation>does not exist</translation>
    </message>
    <message>
        <source>不是一般档案 (</source>
        <translation>is not a regular file (</translation>
    </message>
    <message>
        <source>), 不读取</source>
        <translation>), not read</translation>
    </message>
    <message>
        <source>运转</source>
        <translation>Oper.</translation>
    </message>
    <message>
        <source>调整</source>
        <translation>Adj.</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hidden</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Shown</translation>
    </message>
    <message>
        <source>阶层</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Attr.</translation>
    </message>
    <message>
        <source>运转阶层</source>
        <translation>Oper. level</translation>
    </message>
    <message>
        <source>调整阶层</source>
        <translation>Adj. level</translation>
    </message>
    <message>
        <source>设定阶层</source>
        <translation>Setup level</translation>
    </message>
    <message>
        <source>单一选单设定</source>
        <translation>Single menu item</translation>
    </message>
    <message>
        <source>选单编号</source>
        <translation>Menu no.</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>选单阶层</source>
        <translation>Menu level</translation>
    </message>
    <message>
        <source>全选单设定</source>
        <translation>All menu items</translation>
    </message>
    <message>
        <source>读取全部</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>读取档案</source>
        <translation>Read file</translation>
    </message>
    <message>
        <source>另存新檔</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>写入全部</source>
        <translation>Write all</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>输入</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>正在读取</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>正在写入</source>
        <translation>Writing</translation>
    </message>
    <message>
        <source>选单设定</source>
        <translation>Menu settings</translation>
    </message>
    <message>
        <source>请先连接并选取 RX7 监控机台</source>
        <translation>Connect and select an RX7 controller first</translation>
    </message>
    <message>
        <source>黑色</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>栗色</source>
        <translation>Maroon</translation>
    </message>
    <message>
        <source>绿色</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>橄榄色</source>
        <translation>Olive</translation>
    </message>
    <message>
        <source>深蓝</source>
        <translation>Navy</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>蓝绿色</source>
        <translation>Teal</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>银色</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>亮绿色</source>
        <translation>Lime</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>洋红</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>青色</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>White</translation>
    </message>
    <message>
        <source>存盘</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>纪录资料存盘</source>
        <translation>Save recorded data</translation>
    </message>
    <message>
        <source>纪录资料另存为CSV档案</source>
        <translation>Save recorded data as a CSV file</translation>
    </message>
    <message>
        <source>重播</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>显示记录资料</source>
        <translation>Show recorded data</translation>
    </message>
    <message>
        <source>离开温度记录程序</source>
        <translation>Exit the temperature recorder</translation>
    </message>
    <message>
        <source>另存图档 (PNG)</source>
        <translation>Save image (PNG)</translation>
    </message>
    <message>
        <source>图表另存为PNG图档</source>
        <translation>Save the chart as a PNG image</translation>
    </message>
    <message>
        <source>取样时间</source>
        <translation>Sample time</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>sec</translation>
    </message>
    <message>
        <source>执行次数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>最大刻度</source>
        <translation>Scale max</translation>
    </message>
    <message>
        <source>最小刻度</source>
        <translation>Scale min</translation>
    </message>
    <message>
        <source>显示方式</source>
        <translation>Scaling</translation>
    </message>
    <message>
        <source>自动刻度</source>
        <translation>Auto scale</translation>
    </message>
    <message>
        <source>固定刻度</source>
        <translation>Fixed scale</translation>
    </message>
    <message>
        <source>背景颜色</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>没有错误</source>
        <translation>No error</translation>
    </message>
    <message>
        <source>通讯地址 </source>
        <translation>Address </translation>
    </message>
    <message>
        <source>Korvan控制器记录程序</source>
        <translation>Korvan controller recorder</translation>
    </message>
    <message>
        <source>纪录档案: </source>
        <translation>Record file: </translation>
    </message>
    <message>
        <source>警报一</source>
        <translation>Alarm 1</translation>
    </message>
    <message>
        <source>警报二</source>
        <translation>Alarm 2</translation>
    </message>
    <message>
        <source>警报三</source>
        <translation>Alarm 3</translation>
    </message>
    <message>
        <source>事件一</source>
        <translation>Event 1</translation>
    </message>
    <message>
        <source>事件二</source>
        <translation>Event 2</translation>
    </message>
    <message>
        <source>事件三</source>
        <translation>Event 3</translation>
    </message>
    <message>
        <source>冷接点温度</source>
        <translation>CJ temp.</translation>
    </message>
    <message>
        <source>输入电压</source>
        <translation>Input voltage</translation>
    </message>
    <message>
        <source>冷接点电压</source>
        <translation>CJ voltage</translation>
    </message>
    <message>
        <source>读取设定中</source>
        <translation>Reading settings</translation>
    </message>
    <message>
        <source>档案</source>
        <translation>File</translation>
    </message>
    <message>
        <source>开启旧档</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>储存档案</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>参数表另存为CSV</source>
        <translation>Save table as CSV</translation>
    </message>
    <message>
        <source>参数报告 (HTML)</source>
        <translation>Parameter report (HTML)</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>过程控制规划</source>
        <translation>Ramp/soak program</translation>
    </message>
    <message>
        <source>选单阶层及隐藏设定</source>
        <translation>Menu levels and hiding</translation>
    </message>
    <message>
        <source>检视</source>
        <translation>View</translation>
    </message>
    <message>
        <source>参数设定</source>
        <translation>Parameter settings</translation>
    </message>
    <message>
        <source>量测值纪录图形</source>
        <translation>PV trend graph</translation>
    </message>
    <message>
        <source>监控</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>通讯</source>
        <translation>Comm.</translation>
    </message>
    <message>
        <source>总线统计</source>
        <translation>Bus statistics</translation>
    </message>
    <message>
        <source>关闭监控程序</source>
        <translation>Close monitor</translation>
    </message>
    <message>
        <source>继续监控</source>
        <translation>Keep monitoring</translation>
    </message>
    <message>
        <source>Korvan温度控制器监控程序</source>
        <translation>Korvan temperature controller monitor</translation>
    </message>
    <message>
        <source>控制设定</source>
        <translation>Control setup</translation>
    </message>
    <message>
        <source>控制模式</source>
        <translation>Control mode</translation>
    </message>
    <message>
        <source>执行/停止</source>
        <translation>Run/Stop</translation>
    </message>
    <message>
        <source>按键锁定</source>
        <translation>Key lock</translation>
    </message>
    <message>
        <source>输出一种类</source>
        <translation>Out 1 type</translation>
    </message>
    <message>
        <source>输出二种类</source>
        <translation>Out 2 type</translation>
    </message>
    <message>
        <source>PV 控制</source>
        <translation>PV control</translation>
    </message>
    <message>
        <source>SV 控制</source>
        <translation>SV control</translation>
    </message>
    <message>
        <source>调谐模式</source>
        <translation>Tuning mode</translation>
    </message>
    <message>
        <source>开始样式-步骤</source>
        <translation>Start pattern-step</translation>
    </message>
    <message>
        <source>開始樣式</source>
        <translation>Start pattern</translation>
    </message>
    <message>
        <source>开始步骤</source>
        <translation>Start step</translation>
    </message>
    <message>
        <source>Remo.模式</source>
        <translation>Remo. mode</translation>
    </message>
    <message>
        <source>温度设定</source>
        <translation>Temp. setup</translation>
    </message>
    <message>
        <source>输入种类</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>输入单位</source>
        <translation>Input unit</translation>
    </message>
    <message>
        <source>设定值</source>
        <translation>SV</translation>
    </message>
    <message>
        <source>输入上限</source>
        <translation>Input high</translation>
    </message>
    <message>
        <source>输入下限</source>
        <translation>Input low</translation>
    </message>
    <message>
        <source>小数点位置</source>
        <translation>Decimal point</translation>
    </message>
    <message>
        <source>SV 斜率/单位</source>
        <translation>SV slope/unit</translation>
    </message>
    <message>
        <source>开始斜率</source>
        <translation>Start slope</translation>
    </message>
    <message>
        <source>等候温度/时间</source>
        <translation>Wait temp./time</translation>
    </message>
    <message>
        <source>Remote上限</source>
        <translation>Remote high</translation>
    </message>
    <message>
        <source>Remote下限</source>
        <translation>Remote low</translation>
    </message>
    <message>
        <source>PID参数设定</source>
        <translation>PID setup</translation>
    </message>
    <message>
        <source>比例带 P</source>
        <translation>Prop. band P</translation>
    </message>
    <message>
        <source>积分时间 I</source>
        <translation>Integral I</translation>
    </message>
    <message>
        <source>微分时间 D</source>
        <translation>Derivative D</translation>
    </message>
    <message>
        <source>控制周期 1</source>
        <translation>Cycle time 1</translation>
    </message>
    <message>
        <source>积分默认值</source>
        <translation>I default</translation>
    </message>
    <message>
        <source>控制周期 2</source>
        <translation>Cycle time 2</translation>
    </message>
    <message>
        <source>P 系数</source>
        <translation>P coeff.</translation>
    </message>
    <message>
        <source>不作动区</source>
        <translation>Dead band</translation>
    </message>
    <message>
        <source>PID组别</source>
        <translation>PID group</translation>
    </message>
    <message>
        <source>Fuzzy增益</source>
        <translation>Fuzzy gain</translation>
    </message>
    <message>
        <source>Fuzzy不作动区</source>
        <translation>Fuzzy dead band</translation>
    </message>
    <message>
        <source>开关控制</source>
        <translation>ON/OFF</translation>
    </message>
    <message>
        <source>调节感度1</source>
        <translation>Hysteresis 1</translation>
    </message>
    <message>
        <source>调节感度2</source>
        <translation>Hysteresis 2</translation>
    </message>
    <message>
        <source>手动输出设定</source>
        <translation>Manual output</translation>
    </message>
    <message>
        <source>输出一 %</source>
        <translation>Out 1 %</translation>
    </message>
    <message>
        <source>输出二 %</source>
        <translation>Out 2 %</translation>
    </message>
    <message>
        <source>输出上限调整</source>
        <translation>Out high adj.</translation>
    </message>
    <message>
        <source>输出下限调整</source>
        <translation>Out low adj.</translation>
    </message>
    <message>
        <source>输出一上/下限</source>
        <translation>Out 1 Hi/Lo</translation>
    </message>
    <message>
        <source>输出二上/下限</source>
        <translation>Out 2 Hi/Lo</translation>
    </message>
    <message>
        <source>Retrs.上/下限</source>
        <translation>Retrs. Hi/Lo</translation>
    </message>
    <message>
        <source>警报模式设定</source>
        <translation>Alarm setup</translation>
    </message>
    <message>
        <source>上限/下限</source>
        <translation>High/Low</translation>
    </message>
    <message>
        <source>系统故障警报</source>
        <translation>Fault alarm</translation>
    </message>
    <message>
        <source>延迟</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>温度调整</source>
        <translation>Temp. adjust</translation>
    </message>
    <message>
        <source>输入补偿值</source>
        <translation>Input offset</translation>
    </message>
    <message>
        <source>输入补偿/增益</source>
        <translation>Input offset/gain</translation>
    </message>
    <message>
        <source>RTD补偿值</source>
        <translation>RTD offset</translation>
    </message>
    <message>
        <source>RTD增益</source>
        <translation>RTD gain</translation>
    </message>
    <message>
        <source>TC补偿值</source>
        <translation>TC offset</translation>
    </message>
    <message>
        <source>TC增益</source>
        <translation>TC gain</translation>
    </message>
    <message>
        <source>冷接点补偿</source>
        <translation>CJ compensation</translation>
    </message>
    <message>
        <source>模拟补偿值</source>
        <translation>Analog offset</translation>
    </message>
    <message>
        <source>模拟增益</source>
        <translation>Analog gain</translation>
    </message>
    <message>
        <source>回复出厂设定</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <source>清除工厂输入调整值</source>
        <translation>Clear factory input adj.</translation>
    </message>
    <message>
        <source>TC密码功能</source>
        <translation>TC password</translation>
    </message>
    <message>
        <source>一阶密码</source>
        <translation>Password 1</translation>
    </message>
    <message>
        <source>二阶密码</source>
        <translation>Password 2</translation>
    </message>
    <message>
        <source>三阶密码</source>
        <translation>Password 3</translation>
    </message>
    <message>
        <source>禁能</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>致能</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>目前防护等级</source>
        <translation>Protection level</translation>
    </message>
    <message>
        <source>无防护等级</source>
        <translation>No protection</translation>
    </message>
    <message>
        <source>可读,SV,AT可写</source>
        <translation>Read, SV/AT write</translation>
    </message>
    <message>
        <source>PV,SV可擦写</source>
        <translation>PV,SV read/write</translation>
    </message>
    <message>
        <source>PV,SV可读</source>
        <translation>PV,SV read only</translation>
    </message>
    <message>
        <source>RXN其它功能</source>
        <translation>RXN options</translation>
    </message>
    <message>
        <source>滤波因子/范围</source>
        <translation>Filter/range</translation>
    </message>
    <message>
        <source>控制一上/下限</source>
        <translation>Ctrl 1 Hi/Lo</translation>
    </message>
    <message>
        <source>控制二上/下限</source>
        <translation>Ctrl 2 Hi/Lo</translation>
    </message>
    <message>
        <source>Remo.补偿/增益</source>
        <translation>Remo. offset/gain</translation>
    </message>
    <message>
        <source>模式</source>
        <translation> mode</translation>
    </message>
    <message>
        <source>CT1模式</source>
        <translation>CT1 mode</translation>
    </message>
    <message>
        <source>CT2模式</source>
        <translation>CT2 mode</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>串行设备已重新接上, 是否重新联机?</source>
        <translation>The serial device is back, reconnect?</translation>
    </message>
    <message>
        <source>第 </source>
        <translation>No. </translation>
    </message>
    <message>
        <source> 项 (寄存器 </source>
        <translation> (register </translation>
    </message>
    <message>
        <source>起始程序</source>
        <translation>Start prog.</translation>
    </message>
    <message>
        <source>起始步骤</source>
        <translation>Start step</translation>
    </message>
    <message>
        <source>读取设定</source>
        <translation>Read settings</translation>
    </message>
    <message>
        <source>写入设定</source>
        <translation>Write settings</translation>
    </message>
    <message>
        <source>开始编辑</source>
        <translation>Start editing</translation>
    </message>
    <message>
        <source>执行中: 程序 </source>
        <translation>Running: program </translation>
    </message>
    <message>
        <source> 步骤 </source>
        <translation> step </translation>
    </message>
    <message>
        <source>, 本步骤剩余 </source>
        <translation>, step time left </translation>
    </message>
    <message>
        <source>执行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source> 已结束</source>
        <translation> ended</translation>
    </message>
    <message>
        <source>步骤 </source>
        <translation>Step </translation>
    </message>
    <message>
        <source>结束&amp;停止</source>
        <translation>End &amp; stop</translation>
    </message>
    <message>
        <source>程序规划</source>
        <translation>Program editor</translation>
    </message>
    <message>
        <source>请先连接并选取监控机台</source>
        <translation>Connect and select a controller first</translation>
    </message>
    <message>
        <source>热电偶K1</source>
        <translation>TC K1</translation>
    </message>
    <message>
        <source>热电偶K2</source>
        <translation>TC K2</translation>
    </message>
    <message>
        <source>热电偶J1</source>
        <translation>TC J1</translation>
    </message>
    <message>
        <source>热电偶J2</source>
        <translation>TC J2</translation>
    </message>
    <message>
        <source>热电偶T1</source>
        <translation>TC T1</translation>
    </message>
    <message>
        <source>热电偶T2</source>
        <translation>TC T2</translation>
    </message>
    <message>
        <source>热电偶E</source>
        <translation>TC E</translation>
    </message>
    <message>
        <source>热电偶N</source>
        <translation>TC N</translation>
    </message>
    <message>
        <source>热电偶R</source>
        <translation>TC R</translation>
    </message>
    <message>
        <source>热电偶S</source>
        <translation>TC S</translation>
    </message>
    <message>
        <source>热电偶B</source>
        <translation>TC B</translation>
    </message>
    <message>
        <source>热电偶L</source>
        <translation>TC L</translation>
    </message>
    <message>
        <source>热电偶U</source>
        <translation>TC U</translation>
    </message>
    <message>
        <source>热电偶TXK</source>
        <translation>TC TXK</translation>
    </message>
    <message>
        <source>热电偶K</source>
        <translation>TC K</translation>
    </message>
    <message>
        <source>热电偶J</source>
        <translation>TC J</translation>
    </message>
    <message>
        <source>热电偶T</source>
        <translation>TC T</translation>
    </message>
    <message>
        <source>电压0~5V</source>
        <translation>Voltage 0~5V</translation>
    </message>
    <message>
        <source>电压0~10V</source>
        <translation>Voltage 0~10V</translation>
    </message>
    <message>
        <source>电流0~20mA</source>
        <translation>Current 0~20mA</translation>
    </message>
    <message>
        <source>电流4~20mA</source>
        <translation>Current 4~20mA</translation>
    </message>
    <message>
        <source>电压0~50mV</source>
        <translation>Voltage 0~50mV</translation>
    </message>
    <message>
        <source>华氏</source>
        <translation>°F</translation>
    </message>
    <message>
        <source>摄氏</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>电压电流</source>
        <translation>V/mA</translation>
    </message>
    <message>
        <source>无小数</source>
        <translation>None</translation>
    </message>
    <message>
        <source>一位小数</source>
        <translation>1 decimal</translation>
    </message>
    <message>
        <source>二位小数</source>
        <translation>2 decimals</translation>
    </message>
    <message>
        <source>三位小数</source>
        <translation>3 decimals</translation>
    </message>
    <message>
        <source>PID控制</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>手动控制</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>过程控制</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>程序停止</source>
        <translation>Prog. stop</translation>
    </message>
    <message>
        <source>程序暂停</source>
        <translation>Prog. pause</translation>
    </message>
    <message>
        <source>加热</source>
        <translation>Heat</translation>
    </message>
    <message>
        <source>冷却</source>
        <translation>Cool</translation>
    </message>
    <message>
        <source>冷却/加热</source>
        <translation>Cool/Heat</translation>
    </message>
    <message>
        <source>警报</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>比例输出</source>
        <translation>Proportional</translation>
    </message>
    <message>
        <source>无动作</source>
        <translation>None</translation>
    </message>
    <message>
        <source>禁止</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>允许</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>正常动作</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>全部锁定</source>
        <translation>Lock all</translation>
    </message>
    <message>
        <source>SV可设</source>
        <translation>SV only</translation>
    </message>
    <message>
        <source>无警报功能</source>
        <translation>No alarm</translation>
    </message>
    <message>
        <source>温度上下限</source>
        <translation>Hi/Lo limit</translation>
    </message>
    <message>
        <source>温度上限</source>
        <translation>High limit</translation>
    </message>
    <message>
        <source>温度下限</source>
        <translation>Low limit</translation>
    </message>
    <message>
        <source>逆温度上下限</source>
        <translation>Reverse Hi/Lo</translation>
    </message>
    <message>
        <source>绝对温度上下限</source>
        <translation>Abs. Hi/Lo limit</translation>
    </message>
    <message>
        <source>绝对温度上限</source>
        <translation>Abs. high limit</translation>
    </message>
    <message>
        <source>绝对温度下限</source>
        <translation>Abs. low limit</translation>
    </message>
    <message>
        <source>待机温度上下限</source>
        <translation>Standby Hi/Lo</translation>
    </message>
    <message>
        <source>待机温度上限</source>
        <translation>Standby high</translation>
    </message>
    <message>
        <source>待机温度下限</source>
        <translation>Standby low</translation>
    </message>
    <message>
        <source>磁滞上限警报</source>
        <translation>Hyst. high alarm</translation>
    </message>
    <message>
        <source>磁滞下限警报</source>
        <translation>Hyst. low alarm</translation>
    </message>
    <message>
        <source>CT警报</source>
        <translation>CT alarm</translation>
    </message>
    <message>
        <source>程序结束阶段</source>
        <translation>Program end</translation>
    </message>
    <message>
        <source>程序上升阶段</source>
        <translation>Ramp up</translation>
    </message>
    <message>
        <source>程序下降阶段</source>
        <translation>Ramp down</translation>
    </message>
    <message>
        <source>程序维持阶段</source>
        <translation>Soak</translation>
    </message>
    <message>
        <source>程序执行阶段</source>
        <translation>Program run</translation>
    </message>
    <message>
        <source>断线警报</source>
        <translation>Break alarm</translation>
    </message>
    <message>
        <source>计时警报</source>
        <translation>Timer alarm</translation>
    </message>
    <message>
        <source>CT1警报</source>
        <translation>CT1 alarm</translation>
    </message>
    <message>
        <source>CT2警报</source>
        <translation>CT2 alarm</translation>
    </message>
    <message>
        <source>持温警报</source>
        <translation>Soak alarm</translation>
    </message>
    <message>
        <source>升温警报</source>
        <translation>Ramp-up alarm</translation>
    </message>
    <message>
        <source>降温警报</source>
        <translation>Ramp-down alarm</translation>
    </message>
    <message>
        <source>程序执行警报</source>
        <translation>Prog. run alarm</translation>
    </message>
    <message>
        <source>程序保持警报</source>
        <translation>Prog. hold alarm</translation>
    </message>
    <message>
        <source>程序停止警报</source>
        <translation>Prog. stop alarm</translation>
    </message>
    <message>
        <source>程序结束警报</source>
        <translation>Prog. end alarm</translation>
    </message>
    <message>
        <source>继电器</source>
        <translation>Relay</translation>
    </message>
    <message>
        <source>电压脉波</source>
        <translation>Voltage pulse</translation>
    </message>
    <message>
        <source>电流输出</source>
        <translation>Current output</translation>
    </message>
    <message>
        <source>0~5V输出</source>
        <translation>0~5V output</translation>
    </message>
    <message>
        <source>0~10V输出</source>
        <translation>0~10V output</translation>
    </message>
    <message>
        <source>未设定</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>样式步骤</source>
        <translation>Pattern/step</translation>
    </message>
    <message>
        <source>剩余时间</source>
        <translation>Time left</translation>
    </message>
    <message>
        <source>固定SV</source>
        <translation>Fixed SV</translation>
    </message>
    <message>
        <source>斜率SV</source>
        <translation>Slope SV</translation>
    </message>
    <message>
        <source>可程序SV</source>
        <translation>Program SV</translation>
    </message>
    <message>
        <source>/分</source>
        <translation>/min</translation>
    </message>
    <message>
        <source>/秒</source>
        <translation>/sec</translation>
    </message>
    <message>
        <source>无功能</source>
        <translation>None</translation>
    </message>
    <message>
        <source>待机</source>
        <translation>Standby</translation>
    </message>
    <message>
        <source>反向</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>峰值</source>
        <translation>Peak</translation>
    </message>
    <message>
        <source>输出一反向</source>
        <translation>Out 1 invert</translation>
    </message>
    <message>
        <source>输出二反向</source>
        <translation>Out 2 invert</translation>
    </message>
    <message>
        <source>Retr.反向</source>
        <translation>Retr. invert</translation>
    </message>
    <message>
        <source>Prog.单位</source>
        <translation>Prog. unit</translation>
    </message>
    <message>
        <source>Remo.反向</source>
        <translation>Remo. invert</translation>
    </message>
    <message>
        <source>固定冷椄点</source>
        <translation>Fixed CJ</translation>
    </message>
    <message>
        <source>Prog.断电保持</source>
        <translation>Prog. power hold</translation>
    </message>
    <message>
        <source>更新程序有密码保护,请输入密码</source>
        <translation>The update is password protected, enter the password</translation>
    </message>
    <message>
        <source>密码输入</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>机种名称</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>检查码</source>
        <translation>Checksum</translation>
    </message>
    <message>
        <source>开启档案</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>软件更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>RX2/RX5软件版本更新程序</source>
        <translation>RX2/RX5 firmware update</translation>
    </message>
    <message>
        <source>站号	请求	应答	超时	校验错误	异常	其它错误	最近 ms	中位 ms	95% ms	最大 ms</source>
        <translation>Station	Requests	Replies	Time-outs	Check errors	Exceptions	Other errors	Last ms	Median ms	95% ms	Max ms</translation>
    </message>
    <message>
        <source>总线统计 (自连线或清除记录起)</source>
        <translation>Bus statistics (since connecting or clearing)</translation>
    </message>
    <message>
        <source>广播</source>
        <translation>Broadcast</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>回传</source>
        <translation>Echo</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>识别</source>
        <translation>Identification</translation>
    </message>
    <message>
        <source>笔</source>
        <translation> reg(s)</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>全部站号</source>
        <translation>All stations</translation>
    </message>
    <message>
        <source>时间	方向	站号	结果	含义	文本	十六进制</source>
        <translation>Time	Dir.	Station	Result	Meaning	Text	Hex</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Time-out</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>Check error</translation>
    </message>
    <message>
        <source>其它错误</source>
        <translation>Other error</translation>
    </message>
    <message>
        <source>所有错误</source>
        <translation>All errors</translation>
    </message>
    <message>
        <source>存为文本...</source>
        <translation>Save as text...</translation>
    </message>
    <message>
        <source>存为CSV...</source>
        <translation>Save as CSV...</translation>
    </message>
    <message>
        <source>共 </source>
        <translation>Total </translation>
    </message>
    <message>
        <source> 帧, 符合 </source>
        <translation> frames, matching </translation>
    </message>
    <message>
        <source> 帧, 显示最后 </source>
        <translation> frames, showing last </translation>
    </message>
    <message>
        <source> 帧</source>
        <translation> frames</translation>
    </message>
    <message>
        <source>无法写入文件: </source>
        <translation>Cannot write file: </translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>语言设定无法保存, 下次启动时不会沿用: </source>
        <translation>The language could not be saved for the next start: </translation>
    </message>
    <message>
        <source>已读取 %1 项, 共 %2 项, 控制器内容未变更</source>
        <translation>read %1 of %2 items, the controller is unchanged</translation>
    </message>
    <message>
        <source>未写入任何项, 共 %1 项</source>
        <translation>nothing written of %1 items</translation>
    </message>
    <message>
        <source>已写入第 1..%1 项, 共 %2 项</source>
        <translation>items 1..%1 of %2 written</translation>
    </message>
    <message>
        <source>第 %1 项 (寄存器 %2) </source>
        <translation>item %1 (register %2) </translation>
    </message>
    <message>
        <source>第 %1 项 </source>
        <translation>item %1 </translation>
    </message>
</context>
</TS>
