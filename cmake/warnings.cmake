# Compiler warnings of every Corvane target, carried by one INTERFACE target, corvane_warnings.
# corvane_link_warnings() links it into every library, program, test, benchmark, tool and fuzz
# target defined under a folder, so a target added later gets the same warnings without a line
# of its own. CORVANE_WERROR turns the warnings into errors: CI builds set it; a user's build
# leaves it off so a newer compiler's new warning does not stop the build.
option(CORVANE_WERROR "Treat compiler warnings as errors (CI builds)" OFF)

# -Wshadow: GoogleTest's INSTANTIATE_TEST_SUITE_P names its own parameter `info`, so a
# test-name lambda must call its parameter something else (e.g. `row`).
add_library(corvane_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(corvane_warnings INTERFACE
        -Wall
        -Wextra
        -Wpedantic
        -Wshadow
        -Wnon-virtual-dtor
        -Woverloaded-virtual
        -Wcast-align
        -Wformat=2
        -Wimplicit-fallthrough
        -Wmissing-declarations
    )
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(corvane_warnings INTERFACE -Wduplicated-cond -Wlogical-op)
    endif()
    # GCC's manual warns that the sanitizers raise the rate of false -Wmaybe-uninitialized
    # reports; GCC 12 gives them inside libstdc++'s <regex> under -fsanitize=address,undefined.
    # Builds without sanitizers keep the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
        target_compile_options(corvane_warnings INTERFACE -Wno-maybe-uninitialized)
    endif()
    if(CORVANE_WERROR)
        target_compile_options(corvane_warnings INTERFACE -Werror)
    endif()
endif()

# Links corvane_warnings into every compiled target defined in dir and the folders below it.
function(corvane_link_warnings dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            target_link_libraries(${target} PRIVATE corvane_warnings)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        corvane_link_warnings("${subdir}")
    endforeach()
endfunction()
