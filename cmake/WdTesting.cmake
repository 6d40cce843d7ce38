include(GoogleTest)

# wd_add_gtest(name SOURCES ... LIBS ... [GUI] [BROWSER] [EXCLUSIVE_DISPLAY] [KEYRING] [TIMEOUT s])
#   GUI:     Qt widgets on the offscreen platform.
#   BROWSER: a WebEngine view, sandbox off; each test case runs on an X display (Xvfb) of its own
#            and counts as two processors for ctest -j (the browser and its page renderer).
#   EXCLUSIVE_DISPLAY: the test looks at the whole screen (screenshots of started programs), so no
#            other test with this flag runs at the same time.
#   KEYRING: each test case gets a keyring of its own (tests/support/private_keyring.sh): the real
#            keyring daemon on a private session bus, its prompts on an X display of their own. A
#            GLib warning marked critical ends the test.
#   TIMEOUT: seconds one test case may take (120 by default, 300 with BROWSER); a case still running then ends its
#            program with a message naming the case and what it waited for. ctest's own timeout
#            sits a minute later, only for a program that cannot even do that.
function(wd_add_gtest name)
  cmake_parse_arguments(T "GUI;BROWSER;EXCLUSIVE_DISPLAY;KEYRING" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_deadline.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  wd_target_settings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    WD_BINARY_DIR="${CMAKE_BINARY_DIR}"
    WD_TEMPLATE_DIR="${WD_TEMPLATE_DIR}"
    WD_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    WD_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # Plain tests keep leak detection on; window tests do not, Qt and fontconfig keep caches to the end.
  set(env "ASAN_OPTIONS=detect_leaks=1")
  if(T_BROWSER)
    # Chromium inside Qt WebEngine frees some objects through a base type, which ASan would report.
    set(env "QTWEBENGINE_DISABLE_SANDBOX=1"
            "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0"
            "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox" "LIBGL_ALWAYS_SOFTWARE=1")
  elseif(T_GUI)
    set(env "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0")
  endif()
  set(processors 1)
  if(T_BROWSER)
    set(processors 2)
  endif()
  if(NOT T_TIMEOUT)
    if(T_BROWSER)
      set(T_TIMEOUT 300)
    else()
      set(T_TIMEOUT 120)
    endif()
  endif()
  list(APPEND env "WD_TEST_DEADLINE=${T_TIMEOUT}")
  if(T_KEYRING)
    list(APPEND env "G_DEBUG=fatal-criticals")
  endif()
  math(EXPR backstop "${T_TIMEOUT} + 60")
  set(lock "")
  if(T_EXCLUSIVE_DISPLAY)
    set(lock RESOURCE_LOCK x_display)
  endif()
  # The test's environment goes through env(1): discovered tests cannot carry a list-valued property.
  set(launcher "/usr/bin/env;${env}")
  if(T_BROWSER)
    set(launcher "${PROJECT_SOURCE_DIR}/tests/support/own_display.sh;${launcher}")
  elseif(T_KEYRING)
    set(launcher "${PROJECT_SOURCE_DIR}/tests/support/private_keyring.sh;${launcher}")
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${backstop} PROCESSORS ${processors} ${lock})
endfunction()
