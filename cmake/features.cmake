# What the window layer is built with beyond Qt's public modules. Every piece
# below carries a feature users have (native-pixel placement, the X11 window
# states and lock indicators, the Wayland lock keys and activation token, the
# accessibility mending, the StatusNotifierItem check), so a missing one stops
# the configuration with the package to install, unless the smaller build was
# asked for (HS_REDUCED_BUILD), which then says what it leaves out.
#
# Sets, for the directories after it: HS_QT_GUI_PRIVATE (Qt6::GuiPrivate and
# <qpa/...> usable), HS_QT_DBUS, HS_X11, HS_XKB, HS_WAYLAND_CLIENT and
# HS_XDG_ACTIVATION_XML (the protocol file, with HS_WAYLAND_SCANNER and
# HS_WAYLAND_PROTOCOLS_DIR).

option(HS_REDUCED_BUILD "Build without what is missing of Qt's private headers, X11, Wayland or QtDBus (fewer features)" OFF)

set(hs_missing_packages "")
set(hs_missing_features "")
# hs_feature(<found> <Debian package> <what the user loses without it>)
macro(hs_feature found package loses)
  if(NOT ${found})
    list(APPEND hs_missing_packages ${package})
    list(APPEND hs_missing_features "${loses}")
  endif()
endmacro()

# Qt's private Gui headers. Qt 6.9 and later make them a package of their
# own (find_package(Qt6 COMPONENTS GuiPrivate)); up to 6.8 the Gui package
# defines Qt6::GuiPrivate itself. Either way the target's include
# directories are generator expressions, so we ask the compiler whether the
# header we use is reachable through the target rather than read the paths.
if(Qt6_VERSION VERSION_GREATER_EQUAL 6.9)
  find_package(Qt6 QUIET COMPONENTS GuiPrivate)
endif()
set(HS_QT_GUI_PRIVATE OFF)
if(TARGET Qt6::GuiPrivate)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LIBRARIES Qt6::GuiPrivate)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
    #include <qpa/qplatformnativeinterface.h>
    #include <private/qguiapplication_p.h>
    int main() { return QGuiApplicationPrivate::platformIntegration() != nullptr; }
  ]] HS_QT_GUI_PRIVATE_COMPILES)
  unset(CMAKE_REQUIRED_LIBRARIES)
  unset(CMAKE_REQUIRED_QUIET)
  if(HS_QT_GUI_PRIVATE_COMPILES)
    set(HS_QT_GUI_PRIVATE ON)
  endif()
endif()
hs_feature(HS_QT_GUI_PRIVATE qt6-base-private-dev
           "placement in the screen's own pixels, dropping focus events a screen reader would misread, the Wayland lock keys and activation token")

find_package(Qt6 QUIET COMPONENTS DBus)
set(HS_QT_DBUS OFF)
if(TARGET Qt6::DBus)
  set(HS_QT_DBUS ON)
endif()
hs_feature(HS_QT_DBUS qt6-base-dev "the check for a StatusNotifierItem host before Hide")

find_package(X11 QUIET)
set(HS_X11 ${X11_FOUND})
set(HS_XKB OFF)
if(X11_FOUND AND X11_Xkb_INCLUDE_PATH)
  set(HS_XKB ON)
endif()
hs_feature(HS_X11 libx11-dev "X11 window states, frame extents and desktops")
hs_feature(HS_XKB libx11-dev "the lock-key indicators from the X server")

find_package(PkgConfig QUIET)
set(HS_WAYLAND_CLIENT OFF)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
  if(WAYLAND_CLIENT_FOUND)
    set(HS_WAYLAND_CLIENT ON)
  endif()
endif()
hs_feature(HS_WAYLAND_CLIENT libwayland-dev "the Wayland lock keys and activation token")

set(HS_XDG_ACTIVATION_XML "")
set(HS_WAYLAND_PROTOCOLS_DIR "")
if(PKG_CONFIG_FOUND)
  pkg_get_variable(HS_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
  pkg_get_variable(hs_scanner_pc wayland-scanner wayland_scanner)
  find_program(HS_WAYLAND_SCANNER NAMES wayland-scanner HINTS ${hs_scanner_pc})
  set(hs_xml ${HS_WAYLAND_PROTOCOLS_DIR}/staging/xdg-activation/xdg-activation-v1.xml)
  if(HS_WAYLAND_PROTOCOLS_DIR AND EXISTS ${hs_xml})
    set(HS_XDG_ACTIVATION_XML ${hs_xml})
  endif()
endif()
set(hs_have_xml OFF)
if(HS_XDG_ACTIVATION_XML)
  set(hs_have_xml ON)
endif()
hs_feature(hs_have_xml wayland-protocols "the activation token a second start asks the compositor for")
hs_feature(HS_WAYLAND_SCANNER libwayland-bin "the activation token a second start asks the compositor for")

if(hs_missing_packages)
  list(REMOVE_DUPLICATES hs_missing_packages)
  list(REMOVE_DUPLICATES hs_missing_features)
  list(JOIN hs_missing_packages " " hs_packages_line)
  list(JOIN hs_missing_features "; " hs_features_line)
  if(HS_REDUCED_BUILD)
    message(WARNING "Reduced build (HS_REDUCED_BUILD): without ${hs_features_line} (missing: ${hs_packages_line})")
  else()
    message(FATAL_ERROR "Missing: ${hs_packages_line}. Install it (sudo apt-get install ${hs_packages_line}), "
                        "or configure with -DHS_REDUCED_BUILD=ON to build without ${hs_features_line}.")
  endif()
endif()
