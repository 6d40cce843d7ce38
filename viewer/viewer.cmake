# The viewer's plain logic: start-up, information values, closing action, the program's end.
add_library(wd_viewer_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/closing_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_end.cpp)
target_include_directories(wd_viewer_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wd_viewer_core PUBLIC wd_viewer_decoder wd_codecs wd_platform_widgets)
wd_target_settings(wd_viewer_core)

# The windows every template shares, and the layouts.
add_library(wd_viewer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frm_login.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frm_about.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewer_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layouts/strip_window.cpp)
target_include_directories(wd_viewer PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wd_viewer PUBLIC wd_viewer_core wd_webview Qt6::Widgets Qt6::Svg)
wd_target_settings(wd_viewer)

# Resource files are linked into each program (a static library would drop their initialisers).
set(WD_VIEWER_COMMON_PICTURES ${PROJECT_SOURCE_DIR}/resources/viewer/viewer_common.qrc CACHE INTERNAL "")

# The pictures of each strip template, as resource files to link into a program.
set(WD_STRIP_PICTURES_stylist ${PROJECT_SOURCE_DIR}/resources/viewer/stylist.qrc CACHE INTERNAL "")
set(WD_STRIP_PICTURES_standard ${PROJECT_SOURCE_DIR}/resources/viewer/standard.qrc CACHE INTERNAL "")
set(WD_STRIP_PICTURES_default ${PROJECT_SOURCE_DIR}/resources/viewer/default.qrc CACHE INTERNAL "")

# wd_add_template(name LAYOUT <STRIP|...> SOURCES <extra sources> DEFINITIONS <compile definitions>)
function(wd_add_template name)
  cmake_parse_arguments(T "" "LAYOUT" "SOURCES;DEFINITIONS" ${ARGN})
  add_executable(wd_template_${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/main.cpp ${WD_VIEWER_COMMON_PICTURES}
                 ${T_SOURCES})
  target_link_libraries(wd_template_${name} PRIVATE wd_viewer)
  wd_target_settings(wd_template_${name})
  target_compile_definitions(wd_template_${name} PRIVATE
    WD_LAYOUT_${T_LAYOUT}
    WD_TEMPLATE_VERSION_MAJOR=${WD_TEMPLATE_VERSION_MAJOR}
    WD_TEMPLATE_VERSION_MINOR=${WD_TEMPLATE_VERSION_MINOR}
    ${T_DEFINITIONS})
  set_target_properties(wd_template_${name} PROPERTIES
    OUTPUT_NAME ${name}
    SUFFIX ".tpl"
    RUNTIME_OUTPUT_DIRECTORY ${WD_TEMPLATE_DIR})
endfunction()

foreach(strip stylist standard default)
  wd_add_template(${strip} LAYOUT STRIP SOURCES ${WD_STRIP_PICTURES_${strip}}
                  DEFINITIONS WD_STRIP_TEMPLATE="${strip}")
endforeach()

# The menu-bar and full-screen layouts, with the taller information box.
add_library(wd_viewer_layouts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/layouts/menu_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layouts/fullscreen_window.cpp)
target_include_directories(wd_viewer_layouts PUBLIC ${CMAKE_CURRENT_LIST_DIR}/layouts)
target_link_libraries(wd_viewer_layouts PUBLIC wd_viewer)
wd_target_settings(wd_viewer_layouts)

wd_add_template(quorrel LAYOUT MENU)
target_link_libraries(wd_template_quorrel PRIVATE wd_viewer_layouts)
wd_add_template(wendril LAYOUT FULLSCREEN)
target_link_libraries(wd_template_wendril PRIVATE wd_viewer_layouts)

add_custom_target(wd_templates DEPENDS wd_template_stylist wd_template_standard wd_template_default
                  wd_template_quorrel wd_template_wendril)
