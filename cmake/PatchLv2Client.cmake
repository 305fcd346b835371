# Run as a script (cmake -DSOURCE=... -DPATCH=... -DOUTPUT=... -P): writes the framework's LV2
# client with our patch applied. The framework ships the file with CRLF line ends, the patch has LF.
file(READ "${SOURCE}" client)
string(REPLACE "\r\n" "\n" client "${client}")
file(WRITE "${OUTPUT}.unpatched" "${client}")
execute_process(COMMAND patch --quiet --forward -o "${OUTPUT}" "${OUTPUT}.unpatched" "${PATCH}"
                RESULT_VARIABLE result)
file(REMOVE "${OUTPUT}.unpatched")
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "The LV2 client patch does not apply to ${SOURCE}")
endif()
