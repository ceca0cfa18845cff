# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# One way to declare a test:
#
#   krimpo_add_test(name
#     [PROGRAM target]       the test program; defaults to name. Built here when SOURCES are
#                            given, else one declared by an earlier call.
#     [SOURCES file...]      paths below tests/
#     [MAIN kind]            gtest (default): GoogleTest's main, no Qt application;
#                            core, gui, widgets: tests/support/test_main.cpp on a
#                            QCoreApplication, QGuiApplication or QApplication;
#                            own: the source's own main()
#     [LIBS lib...] [DEFINES def...] [INCLUDES dir...]
#     [REAL_PROGRAM]         the test starts the built program: KRIMPO_PROGRAM and
#                            KRIMPO_DATA_DIR are defined, and the program is built first
#     [XVFB]                 runs the program on a private X server (program/run_under_xvfb.sh)
#     [OWN_DISPLAY]          the command finds its own display: no offscreen platform
#     [COMMAND cmd arg...]   a command instead of the program (scripts, Python)
#     [ARGS arg...]          arguments after the program
#     [ENV var=value...]     added to the test's environment
#     [LABELS label...]      defaults to the folders of the first source or command below
#                            tests/: "platform;sound" for platform/sound/..., "game" for game/...
#     [PROPERTIES prop value...])
#
# Every test runs headless, and on top of that away from the user's home and session
# (private_sessions.cmake); sanitizer builds take the leak suppressions.
set(KRIMPO_LSAN_ENV "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
set(KRIMPO_TEST_ENV "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;${KRIMPO_LSAN_ENV}")

# The labels of a path below tests/: its folder and, where it has one, its sub-folder.
function(krimpo_test_labels path out)
  string(REGEX MATCH "^[^/]+/([^/]+/)?" folders ${path})
  string(REGEX REPLACE "/$" "" folders "${folders}")
  string(REPLACE "/" ";" folders "${folders}")
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

function(krimpo_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "REAL_PROGRAM;XVFB;OWN_DISPLAY" "PROGRAM;MAIN"
    "SOURCES;LIBS;DEFINES;INCLUDES;COMMAND;ARGS;ENV;LABELS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "krimpo_add_test(${name}): unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(target ${arg_PROGRAM})
  if(NOT target)
    set(target ${name})
  endif()

  if(arg_SOURCES)
    list(TRANSFORM arg_SOURCES PREPEND ${dir}/)
    if(NOT arg_MAIN)
      set(arg_MAIN gtest)
    endif()
    if(arg_MAIN STREQUAL "gtest")
      set(main_libs GTest::gtest_main)
    elseif(arg_MAIN MATCHES "^(core|gui|widgets)$")
      list(APPEND arg_SOURCES ${dir}/support/test_main.cpp)
      set(app_core QCoreApplication)
      set(app_gui QGuiApplication)
      set(app_widgets QApplication)
      set(qt_core Qt6::Core)
      set(qt_gui Qt6::Gui)
      set(qt_widgets Qt6::Widgets)
      set(app ${app_${arg_MAIN}})
      set(main_libs GTest::gtest ${qt_${arg_MAIN}})
      set(main_defines KRIMPO_TEST_APP=${app} KRIMPO_TEST_APP_HEADER=<${app}>)
      # Text is drawn as the program draws it, whatever fonts the machine has.
      if(NOT arg_MAIN STREQUAL "core")
        list(APPEND main_libs krimpo_platform)
        list(APPEND main_defines KRIMPO_TEST_PROGRAM_FONTS)
      endif()
    elseif(arg_MAIN STREQUAL "own")
      set(main_libs GTest::gtest)
    else()
      message(FATAL_ERROR "krimpo_add_test(${name}): MAIN ${arg_MAIN}?")
    endif()

    add_executable(${target} ${arg_SOURCES})
    target_include_directories(${target} PRIVATE ${dir} ${arg_INCLUDES})
    target_link_libraries(${target} PRIVATE ${arg_LIBS} ${main_libs})
    target_compile_definitions(${target} PRIVATE ${main_defines} ${arg_DEFINES})
    if(arg_REAL_PROGRAM)
      target_link_libraries(${target} PRIVATE krimpo_includes)
      target_compile_definitions(${target} PRIVATE
        KRIMPO_PROGRAM="$<TARGET_FILE:krimpo>"
        KRIMPO_DATA_DIR="${PROJECT_SOURCE_DIR}/assets/data")
      add_dependencies(${target} krimpo)
    endif()
    list(GET arg_SOURCES 0 first)
    file(RELATIVE_PATH first ${dir} ${first})
    krimpo_test_labels(${first} label)
    set_property(TARGET ${target} PROPERTY KRIMPO_TEST_LABEL ${label})
  endif()

  if(arg_COMMAND)
    set(command ${arg_COMMAND})
    list(GET command 0 first)
    if(IS_ABSOLUTE ${first})
      file(RELATIVE_PATH first ${dir} ${first})
      if(NOT first MATCHES "^\\.\\.")
        krimpo_test_labels(${first} label)
      endif()
    endif()
  else()
    set(command $<TARGET_FILE:${target}>)
    get_property(label TARGET ${target} PROPERTY KRIMPO_TEST_LABEL)
  endif()
  if(arg_XVFB)
    set(arg_OWN_DISPLAY ON)
    list(PREPEND command ${dir}/program/run_under_xvfb.sh)
  endif()
  add_test(NAME ${name} COMMAND ${command} ${arg_ARGS})

  # A test on a display of its own sets its platform itself.
  if(arg_OWN_DISPLAY)
    set(env ${KRIMPO_LSAN_ENV})
  else()
    set(env ${KRIMPO_TEST_ENV})
  endif()
  if(NOT arg_LABELS)
    set(arg_LABELS ${label})
  endif()
  list(APPEND env ${arg_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}"
    LABELS "${arg_LABELS}" ${arg_PROPERTIES})
endfunction()
