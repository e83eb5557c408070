/*
 * Keeps the program's ribbons as line-based description texts and hands them out by id. The main
 * ribbon is two literals, the application menu and the categories, joined on the first request and
 * kept; the publishing ribbon is returned straight from its literal. Both have static storage, so
 * a returned view stays valid after the call and the caller frees nothing. The ids in the texts
 * are the command ids by which other code finds the elements, so changing one here means changing
 * it there too.
 */
#include "viewer/shell/RibbonResources.h"

#include <string>

namespace {

// The application menu and the buttons beside the tabs, which both ribbons carry.
constexpr const char kApplicationMenu[] = R"ribbon(application "文件"
button 57600 "新建(&N)"
button 57601 "打开(&O)..."
button 57603 "保存(&S)"
button 57604 "另存为(&A)..."
separator
button 57665 "退出(&X)"
menu 0 "样式" tab
item 215 "Office 2007 (蓝色样式)(&B)"
item 216 "Office 2007 (黑色样式)(&L)"
item 217 "Office 2007 (银色样式)(&S)"
item 218 "Office 2007 (水绿色样式)(&A)"
item 219 "Windows 7(&D)"
split 33174 "帮助" tab
item 33174 "帮助      F1"
item 57664 "关于......"
)ribbon";

// Commands recur across categories, and the copies must be kept in step: button 32861 stands in
// "常用", "模型" and "编辑", with image=5 in each, and split 33104 with its items in four categories. A
// copy may differ in kind or caption: 32794 is an item of split 33152 in "常用" but a button in
// "编辑", and 32837 reads "漫游" in one place and "退出" in another. TagRibbonCategories compares whole
// titles, so renaming "编辑" or "漫游" would lose that category its tag. The literal begins with a
// line break, which keeps its first category off the menu's last line.
constexpr const char kMainCategories[] = R"ribbon(
category "常用"
panel "工程"
button 57601 "打开" image=1 large=1
button 57603 "保存" image=2 large=2
panel "模型"
button 33103 "加载模型" image=3 large=3
button 32776 "删除" image=4 large=4
panel "编辑"
button 32861 "移动" image=5
button 32857 "旋转" image=6
panel "导航"
split 33109 "视图" image=7 large=7
item 32803 "俯视"
item 32813 "仰视"
item 32801 "左视"
item 32814 "右视"
item 32815 "前视"
item 32816 "后视"
separator
item 32817 "西南等轴测"
item 32818 "东南等轴测"
item 32819 "东北等轴测"
item 32820 "西北等轴测"
button 32822 "平移" image=8
split 33116 "缩放" image=9
item 32824 "缩放窗口"
item 32823 "缩放"
item 32826 "缩放选定对象"
item 32827 "缩放全部"
split 33117 "约束观察" image=10
item 32832 "约束观察"
item 32828 "动态观察"
split 33118 "漫游" image=11
item 32837 "漫游"
item 32839 "飞行"
panel "选择和搜索"
split 33104 "选择" image=12
item 32779 "选择"
item 32781 "框选"
item 40018 "取消"
split 33108 "全部选择" image=13
item 32782 "全部选择"
item 32783 "取消全选"
item 32784 "反向选择"
item 33151 "退出选择"
button 32789 "查找实体" image=14
button 32790 "居中显示" image=15
panel "可见性"
split 33152 "隐藏对象" image=16
item 32794 "隐藏实体"
item 32974 "显示全部"
item 32797 "临时全显"
panel "属性"
color 32799 "颜色" image=17
button 32853 "贴图" image=18
slider 32800 "透明度"
panel "截面观察"
button 32883 "截面观察" image=19
panel "窗口"
checkbox 32791 "分类"
checkbox 32792 "构件"
checkbox 139 "视点"
checkbox 33033 "漫游"
checkbox 32793 "属性"

category "模型"
panel "模型加载"
button 33122 "QMF" image=20
button 33121 "HVB" image=21
button 33123 "3DS" image=22
button 33124 "DXF" image=23
button 32897 "导入管线数据" image=24
panel "编辑"
button 32861 "移动" image=5
button 32857 "旋转" image=6
panel "选择和搜索"
split 33104 "选择" image=12
item 32779 "选择"
item 32781 "框选"
item 40018 "取消"
split 33108 "全部选择" image=13
item 32782 "全部选择"
item 32783 "取消全选"
item 32784 "反向选择"
item 33151 "退出选择"

category "编辑"
panel "修改"
button 32861 "移动" image=5
button 32860 "复制" image=25
button 32857 "旋转" image=6
button 33157 "合并" image=26
button 33134 "并集" image=27
button 33135 "差集" image=28
button 33136 "交集" image=29
button 32847 "拆分" image=30
button 32858 "封口" image=31
button 32859 "切割" image=32
panel "属性"
color 32799 "颜色" image=17
button 32853 "贴图" image=18
slider 32909 "亮度"
slider 32800 "透明度"
slider 32854 "反射"
panel "可见性"
button 32794 "隐藏" image=16
button 32974 "显示全部" image=33
button 32797 "临时全显" image=34
button 32789 "查找实体" image=14
button 32790 "居中显示" image=15
panel "设置"
button 32976 "类型编码" image=35
panel "选择和搜索"
split 33104 "选择" image=12
item 32779 "选择"
item 32781 "框选"
item 40018 "取消"
split 33108 "全部选择" image=13
item 32782 "全部选择"
item 32783 "取消全选"
item 32784 "反向选择"
item 33151 "退出选择"

category "展示"
panel "渲染样式"
split 33153 "光源模式" image=36
item 32870 "全光源"
item 32872 "场景光源"
item 32873 "头光源"
item 32874 "无光源"
split 33154 "渲染模式" image=37
item 32875 "完全渲染"
item 32876 "着色"
item 32877 "线框"
item 32878 "隐藏线"
button 33051 "天空盒" image=38
button 32998 "背景颜色" image=39
panel "导航"
split 33109 "视图" image=7 large=7
item 32803 "俯视"
item 32813 "仰视"
item 32801 "左视"
item 32814 "右视"
item 32815 "前视"
item 32816 "后视"
separator
item 32817 "西南等轴测"
item 32818 "东南等轴测"
item 32819 "东北等轴测"
item 32820 "西北等轴测"
button 32827 "全屏" image=40
button 32822 "平移" image=8
split 33116 "缩放" image=9
item 32824 "缩放窗口"
item 32823 "缩放"
item 32826 "缩放选定对象"
item 32827 "缩放全部"
split 33117 "约束观察" image=10
item 32832 "约束观察"
item 32828 "动态观察"
split 33155 "环视" image=41
item 32833 "环视"
item 32835 "观察"
item 32836 "焦点"
split 33118 "漫游" image=11
item 32837 "漫游"
item 32839 "飞行"
panel "选择和搜索"
split 33104 "选择" image=12
item 32779 "选择"
item 32781 "框选"
item 40018 "取消"
split 33108 "全部选择" image=13
item 32782 "全部选择"
item 32783 "取消全选"
item 32784 "反向选择"
item 33151 "退出选择"
panel "框线"
checkbox 33162 "显示框线"
button 33163 "重算框线" image=42
button 32997 "删除框线" image=43

category "截面观察工具" context=32884
panel "启用"
button 32883 "截面观察" image=19
panel "模式"
button 32887 "长方体" image=44

category "漫游" context=33008
panel "漫游录制"
button 33168 "开始" image=45
button 33169 "结束" image=46
panel "漫游播放"
button 33170 "开始" image=47
button 33171 "暂停|继续" image=48
button 33172 "重新播放" image=49
button 33173 "停止" image=50
panel "漫游操作"
button 32837 "退出" image=51

category "测试" context=33029
panel "面板1"
button 33020 "写ctm测试"
button 32979 "属性读取"
button 57600 "新建"
button 32986 "导入属性"
button 32987 "导入分类"
button 33021 "附加CTM"
button 33030 "材质库"
panel "基本"
button 32879 "创建"
button 32880 "重放"
button 32881 "导出动画"
panel "检查"
button 32893 "重复检查"
button 32895 "编号"
button 32896 "编码"
button 32894 "未填检查"
panel "导入导出"
button 32897 "导入构件"
button 32898 "导出构件"
button 32899 "包含分类"
button 33181 "导入IFC"
button 33180 "IFC文件"
panel "发布"
button 32900 "发布模型HVP"
button 32901 "发布QMF轻量化包"
button 32902 "多文件"
)ribbon";

// The publishing ribbon adds its category to the bar that holds the main
// ribbon; the application menu is the same and is not repeated.
constexpr const char kPublishRibbon[] = R"ribbon(
category "发布"
panel "发布"
button 33156 "轻量化数据交换文件" image=52 large=52
)ribbon";

}  // namespace

// Id 307 gives the joined main text, 1 the publishing text, and an id such as 2 an empty view.
std::string_view ProgramRibbonText(uint32_t ribbonId) {
    switch (ribbonId) {
    case kMainRibbonId: {
        // The static string owns the joined text. Returning the concatenation itself would leave
        // the view pointing into a temporary destroyed on return. It is built once, on the first
        // request for this id, and C++ makes that initialisation safe when threads race to it.
        static const std::string mainRibbon = std::string(kApplicationMenu) + kMainCategories;
        return mainRibbon;
    }
    case kPublishRibbonId:
        // The view's length is measured up to the terminating null, which is not part of it; no
        // copy is made.
        return kPublishRibbon;
    default:
        // A default view has a null data pointer as well as no length, so callers should test
        // empty() before using data() as a C string.
        return {};
    }
}
