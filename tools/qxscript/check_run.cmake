# Runs qxscript once and checks its exit code and what it wrote.
# [-DEMULATOR=program running TOOL] -DTOOL= -DPROGRAM= -DSCRIPT= -DCODE= [-DOUT=substring;...] [-DERR=substring;...] -P check_run.cmake
execute_process(COMMAND ${EMULATOR} ${TOOL} ${PROGRAM} ${SCRIPT}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT code STREQUAL CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${CODE}\nstdout:\n${out}\nstderr:\n${err}")
endif()
foreach(want IN LISTS OUT)
  string(FIND "${out}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "stdout lacks: ${want}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endforeach()
foreach(want IN LISTS ERR)
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "stderr lacks: ${want}\nstderr:\n${err}")
  endif()
endforeach()
