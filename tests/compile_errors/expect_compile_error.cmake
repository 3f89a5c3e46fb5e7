# Compiles SOURCE with COMPILER against INCLUDE and passes only when that
# fails with EXPECTED among the compiler's messages.
execute_process(
  COMMAND ${COMPILER} -std=c++23 -fsyntax-only -I${INCLUDE} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_QUIET
  ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, and must not")
endif()
string(FIND "${errors}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the compiler did not say `${EXPECTED}`:\n${errors}")
endif()
