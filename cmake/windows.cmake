# The Windows build of the two programs: GUI-subsystem executables (no console window of their
# own) that attach to the console of whoever started them for the command-line modes.
foreach(program testbench workbench)
  if(QX_GUI)
    set_target_properties(${program} PROPERTIES WIN32_EXECUTABLE ON)
    target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/foundation/windows/console.cpp)
  endif()
endforeach()
