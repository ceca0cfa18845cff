# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Every test runs away from the user's home and desktop session: a home and XDG folders of its
# own under the build tree, made anew before each run, and no session bus, display or sound
# server of the user's within reach. Deferred to the end of the folder, so it covers every
# test added there.
function(krimpo_private_sessions)
  get_property(tests DIRECTORY PROPERTY TESTS)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/sessions)
  add_test(NAME private_sessions
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_sessions.sh ${root} ${tests})
  set_tests_properties(private_sessions PROPERTIES FIXTURES_SETUP krimpo_sessions)
  foreach(test IN LISTS tests)
    set(dir ${root}/${test})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED krimpo_sessions)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      HOME=${dir}/home XDG_CONFIG_HOME=${dir}/config XDG_CACHE_HOME=${dir}/cache
      XDG_DATA_HOME=${dir}/data XDG_STATE_HOME=${dir}/state XDG_RUNTIME_DIR=${dir}/runtime)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      DBUS_SESSION_BUS_ADDRESS=set:unix:path=${dir}/runtime/no-bus)
    foreach(name DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER AT_SPI_BUS_ADDRESS
                 PULSE_SERVER PIPEWIRE_REMOTE XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
                 XDG_SESSION_DESKTOP DESKTOP_SESSION)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${name}=unset:)
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL krimpo_private_sessions)
