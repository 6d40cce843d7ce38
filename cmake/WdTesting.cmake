include(GoogleTest)

# wd_add_gtest(name SOURCES ... LIBS ... [GUI] [BROWSER] [EXCLUSIVE_DISPLAY] [TIMEOUT s])
#   GUI:     Qt widgets on the offscreen platform.
#   BROWSER: a WebEngine view; runs on the X display of the test run (Xvfb), sandbox off.
#   EXCLUSIVE_DISPLAY: the test looks at the whole screen (screenshots of started programs), so no
#            other test with this flag runs at the same time.
function(wd_add_gtest name)
  cmake_parse_arguments(T "GUI;BROWSER;EXCLUSIVE_DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  wd_target_settings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    WD_BINARY_DIR="${CMAKE_BINARY_DIR}"
    WD_TEMPLATE_DIR="${WD_TEMPLATE_DIR}"
    WD_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    WD_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set(env "")
  if(T_BROWSER)
    list(APPEND env "QTWEBENGINE_DISABLE_SANDBOX=1" "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"
         "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox" "LIBGL_ALWAYS_SOFTWARE=1")
  elseif(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(lock "")
  if(T_EXCLUSIVE_DISPLAY)
    set(lock RESOURCE_LOCK x_display)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} ${lock})
endfunction()
