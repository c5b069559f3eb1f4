# The build tree laid out as the install prefix: the programs in bin/, the library in lib/ (the
# GNU directories' names, e.g. lib/x86_64-linux-gnu under /usr), the reference page in
# share/doc/quorix/. So one target per program runs from the build tree and from any installed,
# even moved, prefix with the same run path, and is installed as it is built.
include(GNUInstallDirs)
foreach(kind BINDIR LIBDIR DOCDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${kind} is ${CMAKE_INSTALL_${kind}}: it must be relative to the "
      "prefix, as the build tree is laid out in the same folders")
  endif()
endforeach()
foreach(kind BINDIR LIBDIR DOCDIR)  # normalized: the Windows release's folders are "." (the prefix)
  get_filename_component(QX_BUILD_${kind} ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_${kind}} ABSOLUTE)
endforeach()
file(RELATIVE_PATH QX_BIN_TO_LIB ${QX_BUILD_BINDIR} ${QX_BUILD_LIBDIR})
file(RELATIVE_PATH QX_BIN_TO_DOC ${QX_BUILD_BINDIR} ${QX_BUILD_DOCDIR})

# qx_program(TARGET NAME [COMPONENT]): TARGET is a program installed as NAME, the name it has in the
# build tree too (on Windows the release keeps the target's own name), in the install COMPONENT
# (programs when not given). Its run path finds the library from its own folder ($ORIGIN), a
# RUNPATH, so that LD_LIBRARY_PATH still comes first; set at link time and never rewritten at
# install.
function(qx_program target name)
  set(component programs)
  if(ARGC GREATER 2)
    set(component ${ARGV2})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QX_BUILD_BINDIR})
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name}
      INSTALL_RPATH "$ORIGIN/${QX_BIN_TO_LIB}" BUILD_WITH_INSTALL_RPATH ON)
    target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endfunction()
