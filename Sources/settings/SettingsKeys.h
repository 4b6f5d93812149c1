#pragma once

#include <string_view>

namespace perch::settings {

// The main application's preferences file: the one key the agent reads in it.
inline constexpr std::string_view kAppSettingKey = "ZB_AppSetting";

// The settings record archived under kAppSettingKey.
inline constexpr std::string_view kIsModalKey = "ZB_IsModal";
inline constexpr std::string_view kAppStateKey = "ZB_AppState";
inline constexpr std::string_view kStartAppPlugInScnKey = "ZB_StartAppPlugInScn";
inline constexpr std::string_view kShowIcnLogInPCKey = "ZB_ShowIcnLogInPC";
inline constexpr std::string_view kJobMdlArrayKey = "ZB_JobMdlArray";

// A job entry of the record's job list.
inline constexpr std::string_view kMenuNumKey = "ZBMenu_Num";
inline constexpr std::string_view kMenuTitleStrKey = "ZBMenu_TitleStr";
inline constexpr std::string_view kMenuFuncTypeKey = "ZBMenu_FuncType";
inline constexpr std::string_view kMenuFuncIcnsPathKey = "ZBMenu_FuncIcnsPath";
inline constexpr std::string_view kMenuBtnStateKey = "ZBMenu_BtnState";

} // namespace perch::settings
