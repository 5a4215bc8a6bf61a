# activation_launcher: a Wayland client of ours that starts a command with an
# activation token from a focused window of its own, as a desktop's launcher
# does (activation_launcher.c). Its protocol code is generated from the
# wayland-protocols XML at build time. Registered only where wayland-scanner,
# wayland-protocols and wayland-client are all there.
# wayland-client, wayland-scanner and the protocols' folder as the program's
# own build found them (cmake/features.cmake).
set(launcher_xdg_shell_xml ${HS_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
set(launcher_activation_xml ${HS_XDG_ACTIVATION_XML})
if(HS_WAYLAND_CLIENT AND HS_WAYLAND_SCANNER AND HS_XDG_ACTIVATION_XML AND EXISTS ${launcher_xdg_shell_xml})
  enable_language(C)
  set(launcher_gen ${CMAKE_CURRENT_BINARY_DIR}/activation_launcher_protocols)
  set(launcher_sources ${CMAKE_CURRENT_SOURCE_DIR}/activation_launcher.c)
  foreach(protocol xdg-shell xdg-activation-v1)
    if(protocol STREQUAL "xdg-shell")
      set(xml ${launcher_xdg_shell_xml})
    else()
      set(xml ${launcher_activation_xml})
    endif()
    add_custom_command(
      OUTPUT ${launcher_gen}/${protocol}-client-protocol.h ${launcher_gen}/${protocol}-protocol.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${launcher_gen}
      COMMAND ${HS_WAYLAND_SCANNER} client-header ${xml} ${launcher_gen}/${protocol}-client-protocol.h
      COMMAND ${HS_WAYLAND_SCANNER} private-code ${xml} ${launcher_gen}/${protocol}-protocol.c
      DEPENDS ${xml}
      VERBATIM)
    list(APPEND launcher_sources ${launcher_gen}/${protocol}-client-protocol.h ${launcher_gen}/${protocol}-protocol.c)
  endforeach()
  add_executable(activation_launcher ${launcher_sources})
  target_include_directories(activation_launcher PRIVATE ${launcher_gen})
  target_link_libraries(activation_launcher PRIVATE PkgConfig::WAYLAND_CLIENT hs_warnings)
  set(HS_ACTIVATION_LAUNCHER ON)
else()
  set(HS_ACTIVATION_LAUNCHER OFF)
  hs_test_tools_missing("activation_launcher (the KWin and sway tests of a second start)" "libwayland-bin wayland-protocols libwayland-dev")
endif()
