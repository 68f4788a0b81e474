# Runs the artwork generator into an empty folder and compares what it writes, byte for byte,
# with the committed pictures. Arguments: GENERATOR, OUTPUT_DIR, EXPECTED_DIR, and EMULATOR, the
# program that runs a cross-built generator (empty for a native build).
file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

execute_process(COMMAND ${EMULATOR} "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the artwork generator failed (${result})")
endif()

foreach(picture background.png knob.png)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT_DIR}/${picture}" "${EXPECTED_DIR}/${picture}"
        RESULT_VARIABLE different)

    if(different)
        message(SEND_ERROR "${picture}: the generator now writes different bytes than the committed file; "
                           "if the artwork changed on purpose, run: tesmar_artwork_generator ${EXPECTED_DIR}")
    endif()
endforeach()
