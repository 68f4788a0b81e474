# Lets an executable (test, benchmark, fuzzer) use the plug-in's shared code: it links the
# shared-code library, which holds the compiled JUCE modules, and sees the same module headers
# (the definitions come with the link), the way JUCE's own plug-in wrappers do.
function(tesmar_use_shared_code target)
    target_include_directories(${target} PRIVATE
        "$<TARGET_PROPERTY:TesmarDenoiser,INCLUDE_DIRECTORIES>")
    target_link_libraries(${target} PRIVATE TesmarDenoiser)
endfunction()
