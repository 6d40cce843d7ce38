# The project file: save, open and new project, the save question.
target_sources(wd_builder_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/project_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_password.cpp)

# Writes the ready sample project that the README's first command opens.
add_executable(wd_make_sample_project ${CMAKE_CURRENT_LIST_DIR}/tools/make_sample_project.cpp)
target_link_libraries(wd_make_sample_project PRIVATE wd_builder_core wd_platform_widgets)
target_compile_definitions(wd_make_sample_project PRIVATE
  WD_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} WD_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  WD_VERSION_PATCH=${PROJECT_VERSION_PATCH})
wd_target_settings(wd_make_sample_project)
