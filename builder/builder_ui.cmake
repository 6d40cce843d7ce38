# The builder's windows (main window, menus and help boxes, wizard) and the program wrightdesk.
add_library(wd_builder_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/window_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmmain_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard.cpp
  ${PROJECT_SOURCE_DIR}/resources/builder/builder.qrc)
target_include_directories(wd_builder_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wd_builder_ui PUBLIC wd_builder_core wd_platform_widgets Qt6::Widgets Qt6::Gui Qt6::Svg)
wd_target_settings(wd_builder_ui)

add_executable(wrightdesk ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(wrightdesk PRIVATE wd_builder_ui)
target_compile_definitions(wrightdesk PRIVATE WD_BUILDER_VERSION="${PROJECT_VERSION}")
wd_target_settings(wrightdesk)

# The templates live in bin/template beside the program; build them with it where they are defined.
foreach(tpl stylist standard default quorrel wendril)
  foreach(target wd_template_${tpl} ${tpl})
    if(TARGET ${target})
      add_dependencies(wrightdesk ${target})
    endif()
  endforeach()
endforeach()
