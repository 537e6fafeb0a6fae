# Warnings are PRIVATE to each target so that they never leak into code that links it.
function(borewise_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
        # Designated initialisers leave fields at their defaults on purpose.
        -Wno-missing-field-initializers)
    target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()
