# Runs the host on PROJECT and requires a non-zero exit status with EXPECT in its output.
execute_process(COMMAND ${HOST} -project=${PROJECT} -unattended
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(status EQUAL 0)
  message(FATAL_ERROR "The host accepted ${PROJECT}:\n${out}${err}")
endif()
string(FIND "${out}${err}" "${EXPECT}" where)
if(where EQUAL -1)
  message(FATAL_ERROR "The host's output lacks \"${EXPECT}\":\n${out}${err}")
endif()
