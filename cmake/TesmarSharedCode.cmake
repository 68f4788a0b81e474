# Lets an executable (test, benchmark, fuzzer) use the plug-in's shared code: it links the
# shared-code library, which holds the compiled JUCE modules, and sees the same module headers
# (the definitions come with the link), the way JUCE's own plug-in wrappers do.
# The shared code's editor loads its pictures from a resource table that the executable links:
# TesmarBinaryData, or the table named by RESOURCES (a test may link one without a picture).
function(tesmar_use_shared_code target)
    cmake_parse_arguments(ARG "" "RESOURCES" "" ${ARGN})
    if(NOT ARG_RESOURCES)
        set(ARG_RESOURCES TesmarBinaryData)
    endif()
    target_include_directories(${target} PRIVATE
        "$<TARGET_PROPERTY:TesmarDenoiser,INCLUDE_DIRECTORIES>")
    target_link_libraries(${target} PRIVATE TesmarDenoiser ${ARG_RESOURCES})
endfunction()
