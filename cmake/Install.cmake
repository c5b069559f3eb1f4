# Installation (cmake --install, GNU directories, --prefix and DESTDIR honoured), in components
# that the Debian packages follow (cmake/Package.cmake): libraries (libquorix.so.1), development
# (quorix.h, the libquorix.so link, quorix.pc, the CMake package) and programs (quorix-testbench,
# quorix-workbench, quorix-script, their desktop entries, icons and man pages, the documentation).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# A Debian package build carries the licence in each package's copyright file (cmake/Package.cmake).
option(QX_DEBIAN_PACKAGE "Install the per-package Debian copyright and changelog files" OFF)

# ---- The library ----

install(TARGETS quorix EXPORT QuorixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libraries
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# quorix.h includes nothing but <stdint.h>.
install(FILES ${PROJECT_SOURCE_DIR}/foundation/quorix.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The CMake package: relocatable, as the files CMake writes find the prefix from their own place.
set(qx_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quorix)
install(EXPORT QuorixTargets NAMESPACE Quorix:: DESTINATION ${qx_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuorixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install/QuorixConfig.cmake INSTALL_DESTINATION ${qx_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/install/QuorixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/install/QuorixConfig.cmake
              ${PROJECT_BINARY_DIR}/install/QuorixConfigVersion.cmake
  DESTINATION ${qx_cmake_dir} COMPONENT development)

# quorix.pc: relocatable through ${pcfiledir}, except for the system prefix /usr, where the plain
# paths let pkg-config drop the compiler's own folders from the flags.
set(qx_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(QX_PC_PREFIX "/usr")
else()
  file(RELATIVE_PATH qx_pc_up ${CMAKE_INSTALL_PREFIX}/${qx_pkgconfig_dir} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" qx_pc_up "${qx_pc_up}")
  set(QX_PC_PREFIX "\${pcfiledir}/${qx_pc_up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(QX_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(QX_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorix.pc.in ${PROJECT_BINARY_DIR}/install/quorix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/install/quorix.pc DESTINATION ${qx_pkgconfig_dir} COMPONENT development)

# ---- The programs ----

# Run path of the installed programs: the library's folder relative to theirs ($ORIGIN), so a
# moved prefix keeps working; none when the library goes to a folder the loader searches anyway
# (a /usr install). RUNPATH, not RPATH, so that LD_LIBRARY_PATH still comes first.
set(qx_installed_runpath "")
list(FIND CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" qx_system_libdir)
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" qx_compiler_libdir)
if(qx_system_libdir EQUAL -1 AND qx_compiler_libdir EQUAL -1)
  file(RELATIVE_PATH qx_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(qx_installed_runpath "$ORIGIN/${qx_bin_to_lib}")
endif()

# The installed workbench opens the installed reference page, so its logic is built once more with
# that address; everything else is the build-tree library's.
get_target_property(qx_workbench_logic_dir workbench_logic SOURCE_DIR)
get_target_property(qx_workbench_logic_sources workbench_logic SOURCES)
list(TRANSFORM qx_workbench_logic_sources PREPEND "${qx_workbench_logic_dir}/" REGEX "^[^/]")
get_target_property(qx_workbench_logic_definitions workbench_logic COMPILE_DEFINITIONS)
list(FILTER qx_workbench_logic_definitions EXCLUDE REGEX "^QX_WEBSITE_ADDRESS=")
add_library(quorix_workbench_logic STATIC ${qx_workbench_logic_sources})
target_include_directories(quorix_workbench_logic PUBLIC $<TARGET_PROPERTY:workbench_logic,INCLUDE_DIRECTORIES>)
target_compile_definitions(quorix_workbench_logic PRIVATE ${qx_workbench_logic_definitions}
  QX_WEBSITE_ADDRESS="${QX_INSTALLED_WEBSITE_ADDRESS}")
get_target_property(qx_workbench_logic_libraries workbench_logic LINK_LIBRARIES)
target_link_libraries(quorix_workbench_logic PUBLIC ${qx_workbench_logic_libraries})

# qx_installed_program(NAME FROM): the build-tree program FROM (its sources, settings and
# libraries, with the installed workbench logic) built under its installed name.
function(qx_installed_program name from)
  get_target_property(dir ${from} SOURCE_DIR)
  get_target_property(sources ${from} SOURCES)
  list(TRANSFORM sources PREPEND "${dir}/" REGEX "^[^/]")
  get_target_property(libraries ${from} LINK_LIBRARIES)
  list(TRANSFORM libraries REPLACE "^workbench_logic$" quorix_workbench_logic)
  add_executable(${name} ${sources})
  # Built for the installed tree only, so its run path is the installed one from the start (the
  # build tree runs its own programs). A build run path rewritten at install would be padded with
  # empty entries, which the loader reads as the current directory.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/installed-programs
    INSTALL_RPATH "${qx_installed_runpath}" BUILD_WITH_INSTALL_RPATH ON)
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${from},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${from},COMPILE_DEFINITIONS>)
  target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${from},COMPILE_OPTIONS>)
  target_link_options(${name} PRIVATE $<TARGET_PROPERTY:${from},LINK_OPTIONS>)
  target_link_libraries(${name} PRIVATE ${libraries})
  if(NOT WIN32 AND NOT APPLE)
    target_link_options(${name} PRIVATE -Wl,--enable-new-dtags)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endfunction()

qx_installed_program(quorix-script qxscript)
if(QX_GUI)
  qx_installed_program(quorix-testbench testbench)
  qx_installed_program(quorix-workbench workbench)
endif()

# ---- Desktop entries, icons, man pages, documentation ----

set(qx_packaging ${PROJECT_SOURCE_DIR}/packaging)
if(NOT WIN32)
  find_program(QX_GZIP gzip REQUIRED)
  foreach(program quorix-testbench quorix-workbench)
    install(FILES ${qx_packaging}/desktop/${program}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT programs)
    install(FILES ${qx_packaging}/icons/${program}.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT programs)
    foreach(size 16 32 48 128 256)
      install(FILES ${qx_packaging}/icons/${program}-${size}.png RENAME ${program}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT programs)
    endforeach()
  endforeach()
  # Man pages go in compressed, without name or time stamp, as Debian wants them.
  set(qx_man_pages "")
  foreach(page quorix-testbench quorix-workbench quorix-script)
    set(out ${PROJECT_BINARY_DIR}/install/${page}.1.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${QX_GZIP} -9 -n -c ${qx_packaging}/man/${page}.1 > ${out}
      DEPENDS ${qx_packaging}/man/${page}.1 VERBATIM)
    list(APPEND qx_man_pages ${out})
  endforeach()
  install(FILES ${qx_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endif()

# The reference page of the library's functions, made from quorix.h.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/install/reference.html
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/doc/make_reference.py
          ${PROJECT_SOURCE_DIR}/foundation/quorix.h ${PROJECT_BINARY_DIR}/install/reference.html
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/make_reference.py ${PROJECT_SOURCE_DIR}/foundation/quorix.h VERBATIM)
add_custom_target(quorix_install_files ALL DEPENDS ${PROJECT_BINARY_DIR}/install/reference.html ${qx_man_pages})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/install/reference.html
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
if(NOT QX_DEBIAN_PACKAGE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
endif()
