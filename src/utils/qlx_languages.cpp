// The vocabulary of the whole UI and of the report: each key is the Chinese
// wording of a text; the tables give it in simplified Chinese and US English.
#include "utils/qlx_languages.h"

#include <iterator>

namespace {
// Holds the UI wording in two languages and serves it by key, following a language index that some
// object outside has published. keys() turns the entries into one table per locale name; lookUp()
// builds these tables on its first call and then only reads them. translate() goes from the
// published index to a language, from there to a locale name such as "en_US", and then into the
// table. The published owner and index are the one piece of changeable state, so publish() has to
// run before translate() gives English. A key without an entry comes back unchanged, so a lookup
// does not fail.
struct Entry
{
    // Must match the text passed to translate() character for character, including full-width
    // punctuation and spaces: a key that differs in one comma is not found, and the text then
    // appears untranslated. It doubles as the text shown when a lookup misses.
    const char *key;
    // Usually the same as the key, but not bound to it: "关于" is shown as "个人中心", and "页脚" and
    // "公司地址" are mere labels for longer texts. So wording can change here while callers keep their
    // key. Null in kEnglishOnly, which must not reach the Chinese table.
    const char *zh;
    // Numbered places such as %1 are returned unfilled, so they need the same numbers and meaning
    // here as in the key and the Chinese text. Their order may differ and one may occur twice, as
    // %1 does in the text about a device that switched its app.
    const char *en;
};

// Listed in the order the texts are kept.
const Entry kEntries[] = {
    {"打开MORVANE官网", "打开MORVANE官网", "Open MORVANE Website"},
    {"设置", "设置", "Settings"},
    {"语言", "语言", "Language"},
    {"保存", "保存", "Save"},
    {"关闭", "关闭", "Close"},
    {"设备添加成功", "设备添加成功", "Device added successfully."},
    {"设备添加失败，请检查连接", "设备添加失败，请检查连接",
     "Failed to add device. Please check the connection."},
    {"修改成功", "修改成功", "Modification successful."},
    {"修改失败", "修改失败", "Modification failed."},
    {"删除成功", "删除成功", "Deletion successful."},
    {"删除失败", "删除失败", "Deletion failed."},
    {"移动失败", "移动失败", "Move failed."},
    {"新建成功", "新建成功", "Creation successful."},
    {"新建失败", "新建失败", "Creation failed."},
    {"数据查看", "数据查看", "Data"},
    {"设备管理", "设备管理", "Device"},
    {"设备总数", "设备总数", "Total Devices"},
    {"连接数", "连接数", "Connected Devices"},
    {"产品型号", "产品型号", "Device Model"},
    {"设备名称", "设备名称", "Device Name"},
    {"SN", "SN", "Serial Number"},
    {"连接状态", "连接状态", "Connection Status"},
    {"新增设备", "新增设备", "Add"},
    {"批量删除", "批量删除", "Delete"},
    {"连接方式", "连接方式", "Connection Type"},
    {"备注", "备注", "Notes"},
    {"操作", "操作", "Actions"},
    {"编辑", "编辑", "Edit"},
    {"删除", "删除", "Delete"},
    {"开始扫描", "开始扫描", "Search"},
    {"IP", "IP", "IP"},
    {"确认添加", "确认添加", "Confirm"},
    {"取消", "取消", "Cancel"},
    {"确定", "确定", "OK"},
    {"重置", "重置", "Reset"},
    {"未扫描到设备，请检查连接", "未扫描到设备，请检查连接",
     "No devices found. Please check the connection."},
    {"修改设备信息", "修改设备信息", "Edit Device Information"},
    {"确认修改", "确认修改", "Confirm"},
    {"删除设备", "删除设备", "Delete"},
    {"将从列表中删除，请确认！", "将从列表中删除，请确认！",
     "will be removed from the list. Please confirm!"},
    {"确认删除", "确认删除", "Confirm"},
    {"设备", "设备", "Devices"},
    {"实时数据", "实时数据", "Real-time Data"},
    {"声级计", "声级计", "SLM"},
    {"1/1 倍频程", "1/1 倍频程", "1/1Octave"},
    {"1/3 倍频程", "1/3 倍频程", "1/3Octave"},
    {"灵敏度", "灵敏度", "Sensitivity"},
    {"图谱", "图谱", "Real-time Chart"},
    {"添加图谱", "添加图谱", "Add Chart"},
    {"时域图", "时域图", "Time-domain plot"},
    {"测试记录", "测试记录", "Measurement Records"},
    {"名称", "名称", "File Name"},
    {"开始时间", "开始时间", "Start Time"},
    {"结束时间", "结束时间", "End Time"},
    {"测试时长", "测试时长", "Duration"},
    {"详情", "详情", "Details"},
    {"手动模式", "手动模式", "Manual Mode"},
    {"自动模式", "自动模式", "Auto Mode"},
    {"定时模式", "定时模式", "Timed Mode"},
    {"触发模式", "触发模式", "Trigger Mode"},
    {"显示数值设置", "显示数值设置", "Display Values Settings"},
    {"删除图谱", "删除图谱", "Delete Chart"},
    {"声压级", "声压级", "SPL"},
    {"最大值", "最大值", "LMAX"},
    {"最小值", "最小值", "LMIN"},
    {"等效声压级", "等效声压级", "Leq"},
    {"峰值声压级", "峰值声压级", "Lpeak"},
    {"历史回放", "历史回放", "SD Card Data"},
    {"删除记录", "删除记录", "Delete Data"},
    {"开始测试时间", "开始测试时间", "Start Time"},
    {"结束测试时间", "结束测试时间", "End Time"},
    {"录音", "录音", "REC"},
    {"播放", "播放", "Play"},
    {"本地文件", "本地文件", "Archives"},
    {"新建分组", "新建分组", "Create New Folder"},
    {"文件导入", "文件导入", "Import Files"},
    {"分组名称", "分组名称", "Folder Name"},
    {"上级分组", "上级分组", "Parent Folder"},
    {"存储路径", "存储路径", "Storage Path"},
    {"修改分组", "修改分组", "Edit Folder"},
    {"删除分组", "删除分组", "Delete Folder"},
    {"即将被删除，删除后分组下的文件也将被删除，请谨慎操作！",
     "即将被删除，删除后分组下的文件也将被删除，请谨慎操作！",
     "will be deleted, and all data under this folder will also be deleted. Please confirm!"},
    {"选择分组", "选择分组", "Folder"},
    {"选择文件", "选择文件", "Select File"},
    {"确认导入", "确认导入", "Confirm Import"},
    {"声级计数据管理软件", "声级计数据管理软件", "SLM Data Management Software"},
    {"校准记录", "校准记录", "Calibration history"},
    {"选择", "选择", "Select"},
    {"请选择", "请选择", "Please select"},
    {"已连接", "已连接", "Connected"},
    {"已断开", "已断开", "Disconnected"},
    {"是", "是", "Yes"},
    {"否", "否", "No"},
    {"关于", "个人中心", "User Center"},
    {"分组", "分组", "Folder"},
    {"删除文件", "删除文件", "Delete file"},
    {"即将被删除, 删除后无法恢复, 请谨慎操作!", "即将被删除, 删除后无法恢复, 请谨慎操作!",
     "will be deleted, Please confirm!"},
    {"文件名", "文件名", "File name"},
    {"请输入", "请输入", "Please input"},
    {"测试中", "测试中", "Measuring"},
    {"未测试", "未测试", "Measurement Pending"},
    {"暂停", "暂停", "Pause"},
    {"条", "条", "Items"},
    {"共", "共", "Total"},
    {"前往", "前往", "Go"},
    {"页", "页", "Page"},
    {"正在扫描设备，请稍候...", "正在扫描设备，请稍候...", "Scanning devices, please wait..."},
    {"导出报告", "导出报告", "PDF Report"},
    {"页脚", "莫尔瓦内声学科技有限公司  www.morvane.example",
     "MORVANE Acoustics Co., Ltd.  www.morvane.example"},
    {"正在导出,请稍后...", "正在导出,请稍后...", "Exporting,please wait..."},
    {"正在保存到文件", "正在保存到文件", "Saving to file"},
    {"公司名称", "莫尔瓦内声学科技有限公司", "MORVANE Acoustics Co., Ltd."},
    {"公司地址", "示例市示例区示例路 1 号", "No. 1 Example Road, Example District, Example City"},
    {"噪声监测报告", "噪声监测报告", "NOISE MONITORING REPORT"},
    {"仪器型号", "仪器型号", "Instrument Model"},
    {"仪器序列号", "仪器序列号", "Serial Number"},
    {"校准时间", "校准时间", "Calibration Time"},
    {"灵敏度级", "灵敏度级", "Sensitivity"},
    {"测试名称", "测试名称", "Test Name"},
    {"测试方式", "测试方式", "Test Mode"},
    {"测试时间", "测试时间", "Test Start Time"},
    {"持续时间", "持续时间", "Duration"},
    {"参数", "参数", "Parameter"},
    {"噪声数据", "噪声数据", "Noise Data"},
    {"暂无数据", "暂无数据", "No data"},
    {"正在导入...", "正在导入...", "Importing..."},
    {"正在加载...", "正在加载...", "Loading..."},
    {"错误", "错误", "Error"},
    {"文件导入失败", "文件导入失败", "File import failed"},
    {"文件已存在", "文件已存在", "File already exists"},
    {"文件加载失败", "文件加载失败", "File loading failed"},
    {"该记录没有数据", "该记录没有数据", "This record holds no data"},
    {"记录中的时间有跳变，跳变处按记录原样显示", "记录中的时间有跳变，跳变处按记录原样显示",
     "The record's clock jumps; its rows are shown as recorded there."},
    // Why a record file cannot be read: the values are the line, the cell, the file.
    {"第 %1 行不是 UTF-8 文本", "第 %1 行不是 UTF-8 文本", "line %1 is not UTF-8 text"},
    {"第 %1 行超过 %2 MB：不是记录文件", "第 %1 行超过 %2 MB：不是记录文件",
     "line %1 is longer than %2 MB: not a record file"},
    {"无法打开 %1：%2", "无法打开 %1：%2", "cannot open %1: %2"},
    {"无法读取 %1", "无法读取 %1", "cannot read %1"},
    {"%1 的读取已停止", "%1 的读取已停止", "the read of %1 was stopped"},
    {"无法读取 %1：%2", "无法读取 %1：%2", "cannot read %1: %2"},
    {"第 %1 行：%2 不是数字：\"%3\"", "第 %1 行：%2 不是数字：\"%3\"", "line %1: %2 is not a number: \"%3\""},
    {"没有 AppName 行指明测量 APP", "没有 AppName 行指明测量 APP", "no AppName line names a measuring app"},
    {"表头没有 LAF 列", "表头没有 LAF 列", "the header has no LAF column"},
    {"第 %1 行：不是时间：\"%2\"", "第 %1 行：不是时间：\"%2\"", "line %1: not a time: \"%2\""},
    {"记录没有 %1 行", "记录没有 %1 行", "the record has no %1 line"},
    {"Sensity 不是数字：\"%1\"", "Sensity 不是数字：\"%1\"", "Sensity is not a number: \"%1\""},
    {"记录没有 %1", "记录没有 %1", "the record has no %1"},
    {"第 %1 行：数值行有 %2 个单元格，表头有 %3 个", "第 %1 行：数值行有 %2 个单元格，表头有 %3 个",
     "line %1: a value row with %2 cells under a header of %3"},
    {"频带列 %1 没有频率", "频带列 %1 没有频率", "band column %1 has no frequency"},
    {"分布行出现在 ChartType 行之前", "分布行出现在 ChartType 行之前",
     "a distribution row comes before the ChartType line"},
    {"没有 ChartType 行指明分布（LN 或 SL）", "没有 ChartType 行指明分布（LN 或 SL）",
     "no ChartType line names the distribution (LN or SL)"},
    {"分布行没有时间：\"%1\"", "分布行没有时间：\"%1\"", "a distribution row has no time: \"%1\""},
    {"无法保存文件", "无法保存文件", "Could not save file"},
    {"磁盘空间不足", "磁盘空间不足", "not enough space on the disk"},
    {"没有写入权限", "没有写入权限", "permission denied"},
    {"磁盘为只读", "磁盘为只读", "the disk is read-only"},
    {"文件夹不存在", "文件夹不存在", "the folder does not exist"},
    {"文件名过长", "文件名过长", "the file name is too long"},
    {"链接指向的文件不存在", "链接指向的文件不存在", "it is a link to a file that does not exist"},
    {"系统错误", "系统错误", "system error"},
    {"导入成功", "导入成功", "Import Success"},
    {"未导入任何文件", "未导入任何文件", "No file was imported"},
    {"分组名称不能为空", "分组名称不能为空", "Folder name cannot be empty"},
    {"上级分组不能为空", "上级分组不能为空", "Parent folder cannot be empty"},
    {"请选择导入文件", "请选择导入文件", "Please select the import file"},
    {"系统找不到指定的文件", "系统找不到指定的文件", "The file could not be found"},
    {"分组名称不能包含特殊字符", "分组名称不能包含特殊字符", "Folder name cannot contain special characters"},
    {"无效的存储路径", "无效的存储路径", "Invalid path"},
    {"每页", "每页", "Per page"},
    {"倍频程图", "倍频程图", "Octave plot"},
    {"频率", "频率", "Frequency"},
    {"频率 (Hz)", "频率 (Hz)", "Frequency (Hz)"},
    {"声压级 (dB)", "声压级 (dB)", "SPL (dB)"},
    {"频谱分析", "频谱分析", "FFT"},
    {"统计分析", "统计分析", "STATISTIC"},
    {"图形显示区域", "图形显示区域", "Chart area"},
    {"手动测试", "手动测试", "Manual"},
    {"自动测试", "自动测试", "Auto"},
    {"定时测试", "定时测试", "Timer"},
    {"触发测试", "触发测试", "Trigger"},
    {"设备未连接", "设备未连接", "Device not connected"},
    {"切换测量APP", "切换测量APP", "Switch APP"},
    {"测试中, 请确认是否停止测试并切换APP", "测试中, 请确认是否停止测试并切换APP",
     "During the test, please confirm whether to stop the test and switch APP"},
    {"测试模式设置", "测试模式设置", "Test mode settings"},
    {"测试模式", "测试模式", "Test mode"},
    {"测试间隔", "测试间隔", "Interval"},
    {"时", "时", "h"},
    {"分", "分", "min"},
    {"秒", "秒", "s"},
    {"重复次数", "重复次数", "Repeat"},
    {"无限重复", "无限重复", "Infinite"},
    {"LAF阈值", "LAF阈值", "LAF Threshold"},
    {"设置成功", "设置成功", "Setup success"},
    {"设置失败", "设置失败", "Setup failed"},
    {"获取测试模式失败", "获取测试模式失败", "Failed to get test mode"},
    {"无效的IP地址", "无效的IP地址", "Invalid IP address"},
    {"IP地址已经存在", "IP地址已经存在", "IP address already exists"},
    {"以下数据未能读取，已重置；损坏的文件已另存：", "以下数据未能读取，已重置；损坏的文件已另存：",
     "These could not be read and were reset; the damaged files are kept:"},
    {"用户设置", "用户设置", "Settings"},
    {"实时视图配置", "实时视图配置", "Live view layouts"},
    {"本地文件分组", "本地文件分组", "Local file groups"},
    {"本地记录的图表设置", "本地记录的图表设置", "Chart settings of local records"},
    {"设备列表（全部设备）", "设备列表（全部设备）", "Device list (all devices lost)"},
    {"设备列表（部分设备）", "设备列表（部分设备）", "Device list (some devices lost)"},
    {"数据文件夹或其中的文件已被删除，已重新写入：%1", "数据文件夹或其中的文件已被删除，已重新写入：%1",
     "The data folder or files in it were removed; written again: %1"},
    {"数据文件夹已被删除，其位置上是一个文件（%1），%2 无法重新写入",
     "数据文件夹已被删除，其位置上是一个文件（%1），%2 无法重新写入",
     "The data folder was removed and a file stands in its place (%1): %2 cannot be written again"},
    {"另一个程序副本现在占用数据文件夹，此处所做的更改不会保存",
     "另一个程序副本现在占用数据文件夹，此处所做的更改不会保存",
     "Another copy of the program now holds the data folder: changes made here are not saved"},
    {"删除历史记录", "删除历史记录", "Delete historical data"},
    {"是否删除历史记录?", "是否删除历史记录?", "Do you want to delete historical data?"},
    {"自动连接", "自动连接", "Auto Connect"},
    {"开", "开", "ON"},
    {"关", "关", "OFF"},
    {"LN分布", "LN分布", "LN Distribution"},
    {"声压级分布", "声压级分布", "SPL Distribution"},
    {"统计", "统计", "Statistics"},
    {"声暴露", "声暴露", "Sound Exposure"},
    {"图形类型", "图形类型", "Chart Type"},
    {"刷新", "刷新", "Refresh"},
    {"删除校准记录", "删除校准记录", "Delete calibration record"},
    {"是否删除校准历史记录?", "是否删除校准历史记录?", "Whether to delete calibration record?"},
    {"是否批量删除校准历史记录?", "是否批量删除校准历史记录?",
     "Whether to delete calibration record in batches?"},
    {"请输入20-160之间的阈值", "请输入20-160之间的阈值", "Please enter a threshold between 20-160"},
    {"请输入1-999之间的重复次数", "请输入1-999之间的重复次数", "Please enter a repeat between 1-999"},
    {"下载失败", "下载失败", "Download failed"},
    {"保存图片", "保存图片", "Save image"},
    {"保存数据", "保存数据", "Save csv"},
    {"实时声压级", "实时声压级", "SPL"},
    {"正在保存", "正在保存", "Saving"},
    {"请先添加分组", "请先添加分组", "Please add a group first"},
    {"分组已存在", "分组已存在", "Group already exists"},
    {"创建分组路径失败, 请检查名称是否有效", "创建分组路径失败, 请检查名称是否有效",
     "Failed to create group path, please check if the name is valid"},
    {"没有找到上一层分组", "没有找到上一层分组", "The parent group was not found."},
    {"已存在相同分组名称", "已存在相同分组名称", "The same group name already exists"},
    {"其他分组已包含该路径", "其他分组已包含该路径", "Other groups already contain this path"},
    {"分组与其他分组重叠, 未加载", "分组与其他分组重叠, 未加载",
     "Groups that overlap other groups were not loaded"},
    {"有文件无法读取", "有文件无法读取", "Some files could not be read"},
    {"分组文件夹不可用", "分组文件夹不可用", "Folder unavailable"},
    {"这些记录无法读取, 是否用导入的同名文件替换?", "这些记录无法读取, 是否用导入的同名文件替换?",
     "These records cannot be read. Replace them with the imported files of the same name?"},
    {"替换", "替换", "Replace"},
    {"替换文件", "替换文件", "Replace files"},
    {"%1 已存在, 是否替换?", "%1 已存在, 是否替换?", "%1 already exists. Do you want to replace it?"},
    {"请输入文件名，不能只有扩展名", "请输入文件名，不能只有扩展名",
     "Please enter a file name, not only an extension"},
    {"%1 是文件夹，请输入其他名称", "%1 是文件夹，请输入其他名称",
     "%1 is a folder. Please enter another name."},
    {"文件名过长，将保存为 %1", "文件名过长，将保存为 %1", "The name is too long: the file is saved as %1"},
    {"文件被占用,无法导出报告", "文件被占用,无法导出报告",
     "The file is already opened, unable to export the report"},
    {"报告已导出", "报告已导出", "Report exported"},
    {"报告仍在保存中,请稍后", "报告仍在保存中,请稍后", "The report is still being saved, please wait"},
    {"报告已导出，缺少 %1 个图表", "报告已导出，缺少 %1 个图表", "Report exported without %1 of its charts"},
    {"切换App失败", "切换App失败", "Switch App failed"},
    {"控制App失败", "控制App失败", "Control App failed"},
    {"恢复", "恢复", "Resume"},
    {"失败，请切换到测量界面", "失败，请切换到测量界面",
     "Failed, please switch to the measurement interface"},
    {"最小化", "最小化", "Minimize"},
    {"最大化", "最大化", "Maximize"},
    {"退出", "退出", "Exit"},
    {"上级分组不存在", "上级分组不存在", "The parent group does not exist"},
    {"测试中，列表刷新失败", "测试中，列表刷新失败", "During testing, list refresh failed"},
    {"连接超时", "连接超时", "Connect timeout"},
    {"%1 未能完整读取，副本 %2 无法保存（%3），原文件不会被覆盖",
     "%1 未能完整读取，副本 %2 无法保存（%3），原文件不会被覆盖",
     "%1 could not be read in full and its copy %2 could not be made (%3); the original will not be "
     "overwritten"},
    {"副本 %1 无法保存（%2）", "副本 %1 无法保存（%2）", "its copy %1 could not be made (%2)"},
    {"保存失败", "保存失败", "Save failed"},
    {"请重试，或不保存并关闭：未能保存的更改将会丢失", "请重试，或不保存并关闭：未能保存的更改将会丢失",
     "Retry, or close without saving: the changes that could not be saved will be lost"},
    {"重试", "重试", "Retry"},
    {"不保存并关闭", "不保存并关闭", "Close without saving"},
    {"程序已在运行", "程序已在运行", "The program is already running"},
    {"它结束后，本次启动会自动打开窗口。点击“确定”则不再等待。",
     "它结束后，本次启动会自动打开窗口。点击“确定”则不再等待。",
     "This start opens its window by itself once that one has ended. OK stops waiting for it."},
    {"列表刷新失败", "列表刷新失败", "List refresh failed"},
    {"连接中断", "连接中断", "the connection was cut off"},
    {"记录超过下载大小上限", "记录超过下载大小上限", "the record is larger than the download limit"},
    {"已接收 %1", "已接收 %1", "%1 received"},
    {"%1 秒未收到数据", "%1 秒未收到数据", "Nothing received for %1 s"},
    {"无法连接到设备", "无法连接到设备", "The device cannot be reached"},
    {"无法读取设备的回复", "无法读取设备的回复", "The device's reply could not be read"},
    {"设置结果未知，请检查设备", "设置结果未知，请检查设备", "Setup result unknown, please check the device"},
    {"设备正在测试", "设备正在测试", "the device is testing"},
    {"设备已切换到%1：%1的测试模式现为%2，%3的测试模式为%4",
     "设备已切换到%1：%1的测试模式现为%2，%3的测试模式为%4",
     "The device switched to %1: the test mode of %1 is now %2, that of %3 is %4"},
    {"设备开始了新的测试：已停止测试，未切换APP", "设备开始了新的测试：已停止测试，未切换APP",
     "The device started a new test: a test was stopped and the app was not switched"},
    {"删除结果未知，请检查设备", "删除结果未知，请检查设备",
     "Deletion result unknown, please check the device"},
    {"控制结果未知，请检查设备", "控制结果未知，请检查设备",
     "Control result unknown, please check the device"},
    {"切换结果未知，请检查设备", "切换结果未知，请检查设备",
     "Switch result unknown, please check the device"},
    {"正在连接设备...", "正在连接设备...", "Connecting to the device..."},
};

// Known to the English table only: the company name in Chinese.
const Entry kEnglishOnly = {"莫尔瓦内声学科技有限公司", nullptr, "MORVANE Acoustics Co., Ltd."};
} // namespace

// Builds both tables afresh on each call, which is why lookUp() calls it once and keeps the
// result. One pass over kEntries fills both languages, so an entry added there is known to both.
// Should a key be listed twice, the later entry replaces the earlier one in both tables.
QLXTranslationTables QLXLanguagesTransform::keys() const
{
    QLXTranslationTable zh;
    QLXTranslationTable en;
    // Room for all entries up front, so the tables need not grow and rehash while they are filled.
    // The cast is there because std::size gives an unsigned size_t.
    zh.reserve(int(std::size(kEntries)));
    // One more than the Chinese table, for kEnglishOnly, which is inserted after the loop.
    en.reserve(int(std::size(kEntries)) + 1);
    for (const Entry &e : kEntries) {
        // The entries are plain char literals, so their bytes have to be decoded as UTF-8 here.
        // Read as Latin-1, the Chinese keys would turn into other characters and no longer equal
        // the strings callers look up.
        const QString key = QString::fromUtf8(e.key);
        zh.insert(key, QString::fromUtf8(e.zh));
        en.insert(key, QString::fromUtf8(e.en));
    }
    // Kept out of the loop because its Chinese text is null: inserted into the Chinese table, it
    // would be found there and yield an empty string. Left out, a Chinese lookup of the company
    // name misses and returns the key, which already is the Chinese name, while an English lookup
    // gives "MORVANE Acoustics Co., Ltd.".
    en.insert(QString::fromUtf8(kEnglishOnly.key), QString::fromUtf8(kEnglishOnly.en));
    QLXTranslationTables tables;
    // This name and "en_US" below must equal what qlxLanguageLocaleName() composes. If one side
    // changes alone, lookUp() finds no table for that language and returns the bare keys, with no
    // error to show it.
    tables.insert(QStringLiteral("zh_CN"), zh);
    tables.insert(QStringLiteral("en_US"), en);
    return tables;
}

// Only 1 selects English. Any other number, be it 0, a negative one or 2, falls back to simplified
// Chinese, so an index out of range still gives a usable language. A third language needs a case
// here and in the code and country functions below.
QLXLanguageType qlxLanguageFromIndex(int index)
{
    return index == 1 ? QLXLanguageType::englishUS : QLXLanguageType::chineseSimplified;
}

// Each language is named in its own script and not through translate(), so the name reads the same
// whichever language is current and a user can find their own.
QString qlxLanguageDisplayName(QLXLanguageType t)
{
    return t == QLXLanguageType::englishUS ? QStringLiteral("English(US)") : QStringLiteral("简体中文");
}
// The part before the underscore in a locale name; lower case matters, as the tables are found by
// exact match.
QString qlxLanguageCode(QLXLanguageType t)
{
    return t == QLXLanguageType::englishUS ? QStringLiteral("en") : QStringLiteral("zh");
}
// The part after the underscore, in upper case for the same exact match.
QString qlxCountryCode(QLXLanguageType t)
{
    return t == QLXLanguageType::englishUS ? QStringLiteral("US") : QStringLiteral("CN");
}
// Links a language to its table: English gives "en" + "_" + "US" = "en_US", and Chinese gives
// "zh_CN", the two names under which keys() files its tables.
QString qlxLanguageLocaleName(QLXLanguageType t)
{
    return qlxLanguageCode(t) + QLatin1Char('_') + qlxCountryCode(t);
}

namespace {
// The owner and its index are kept together so that they are replaced and cleared as one: an index
// counts only while an owner stands beside it.
struct Published
{
    // Serves as an identity only: it is compared and tested for null, never dereferenced, so its
    // type does not matter here. Null means that nobody has published.
    const void *owner = nullptr;
    int index = 0;
};
// Returns a reference, so publish() and withdraw() change the one stored value by assigning to the
// call's result. Being a local static, it is ready at the first call, even one made while other
// static objects are still being set up.
Published &published()
{
    static Published p;
    return p;
}
} // namespace

// Without an owner the answer is 0, which qlxLanguageFromIndex() maps to simplified Chinese. Texts
// can therefore be asked for before a language is published and after it is withdrawn.
int QLXSettingsLanguage::index()
{
    return published().owner ? published().index : 0;
}

// The last caller wins: both owner and index are overwritten, whoever held them before. The index
// is stored as a copy, so the owner has to publish again when its setting changes. With a null
// owner the index is stored but index() still answers 0.
void QLXSettingsLanguage::publish(const void *owner, int index)
{
    published() = {owner, index};
}

// Clears the index only for the object that published last. If A publishes 0 and then B publishes
// 1, a withdrawal by A changes nothing and the language stays English. When B withdraws, the index
// returns to the default 0; A's earlier value is not brought back.
void QLXSettingsLanguage::withdraw(const void *owner)
{
    // Without this test, an object replaced by a newer publisher would wipe out the newer one's
    // language when it withdraws.
    if (published().owner == owner)
        published() = {};
}

namespace {
// Finds the locale's table first and the key in it second; a miss at either step returns the key
// itself. Callers can thus pass text that may not be in the vocabulary and get it back as it was.
// The first call builds the tables, and C++ makes other threads that arrive meanwhile wait until
// they are complete.
QString lookUp(const QString &locale, const QString &key)
{
    // The tables are fixed: built once, and never destroyed, as a record
    // loader's thread may still word its reason while the program ends.
    static const QLXTranslationTables &tables = *new QLXTranslationTables(QLXLanguages().keys());
    // constFind gives an iterator to the stored table, so the table is not copied for a lookup,
    // and an unknown locale is not added as an empty one.
    auto t = tables.constFind(locale);
    if (t == tables.cend())
        return key;
    auto e = t->constFind(key);
    // A present but empty text would be returned as empty: only a missing key falls back to the
    // key.
    return e == t->cend() ? key : *e;
}
} // namespace

// The index is read anew at each call, so a text fetched earlier keeps its old language until it
// is fetched again. With index 1, "保存" goes through englishUS and "en_US" to "Save"; with nobody
// published, it goes through "zh_CN" and stays "保存".
QString QLXSettingsLanguage::translate(const QString &key)
{
    return lookUp(qlxLanguageLocaleName(qlxLanguageFromIndex(index())), key);
}

// Leaves the published index aside, so the result is the same whatever language the UI shows. A
// key missing from the English table still comes back as it is, which may be Chinese.
QString QLXSettingsLanguage::inEnglish(const QString &key)
{
    return lookUp(qlxLanguageLocaleName(QLXLanguageType::englishUS), key);
}

// Depends on the same published index as the texts, so it too has to be asked again after a
// language change. Index 1 gives "AtHaussAero"; 0, also the answer when nobody has published,
// gives "OPPOSans".
QString localeFontFamily()
{
    return QLXSettingsLanguage::index() > 0 ? QStringLiteral("AtHaussAero") : QStringLiteral("OPPOSans");
}
