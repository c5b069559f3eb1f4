# Run by CPack after the Debian packages are made (CPACK_POST_BUILD_SCRIPTS), for what its DEB
# generator cannot say: the library package is "Multi-Arch: same", and it has no postinst and
# postrm, which CPack writes for any shared library only to run ldconfig, the work of the package's
# ldconfig trigger. The package is unpacked, mended and packed again with dpkg-deb.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  if(NOT name MATCHES "^${CPACK_QX_LIBRARY_PACKAGE}_.*\\.deb$")
    continue()  # the other packages, and other generators' files
  endif()
  find_program(QX_DPKG_DEB dpkg-deb REQUIRED)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${QX_DPKG_DEB} --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      # Only CPack's own script goes: its lines are the shell's boilerplate and ldconfig.
      file(STRINGS "${tree}/DEBIAN/${script}" lines)
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|)$")
          message(FATAL_ERROR "${name}: ${script} does more than run ldconfig: ${line}")
        endif()
      endforeach()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Multi-Arch:")
    string(REGEX REPLACE "\n+$" "" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}\nMulti-Arch: same\n")
  endif()
  execute_process(COMMAND ${QX_DPKG_DEB} --root-owner-group --build "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
