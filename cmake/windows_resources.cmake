# Windows: every executable of the project carries the version resource and the manifest of
# resources/windows (UTF-8 code page, long paths), the test programs too, so they run as the
# programs do. Called once, after every target is defined.

# The description shown in the file's properties; other programs get a generic one.
set(CORVANE_RC_DESCRIPTION_corvane-cli "Corvane command line: fills ADIF logs from a callbook")
set(CORVANE_RC_DESCRIPTION_corvane "Corvane: fills ADIF logs from a callbook")
set(CORVANE_RC_DESCRIPTION_corvane-demo-callbook "Corvane demo callbook (local test service)")

# The desktop program: its icon (the first icon of the file is the one Explorer shows) and
# per-monitor DPI awareness, so Windows does not stretch its window on a scaled monitor.
set(CORVANE_RC_ICON_corvane "1 ICON \"${PROJECT_SOURCE_DIR}/resources/windows/corvane.ico\"")
set(CORVANE_RC_WINDOW_SETTINGS_corvane
    "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>
")

function(corvane_add_windows_resource target)
    set(CORVANE_RC_NAME "${target}")
    set(CORVANE_RC_ICON "${CORVANE_RC_ICON_${target}}")
    set(CORVANE_RC_WINDOW_SETTINGS "${CORVANE_RC_WINDOW_SETTINGS_${target}}")
    if(DEFINED CORVANE_RC_DESCRIPTION_${target})
        set(CORVANE_RC_DESCRIPTION "${CORVANE_RC_DESCRIPTION_${target}}")
    else()
        set(CORVANE_RC_DESCRIPTION "Corvane ${target}")
    endif()
    set(dir "${PROJECT_BINARY_DIR}/windows-resources")
    set(CORVANE_RC_MANIFEST "${dir}/${target}.manifest")
    configure_file("${PROJECT_SOURCE_DIR}/resources/windows/corvane.manifest.in"
        "${CORVANE_RC_MANIFEST}" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/resources/windows/corvane.rc.in" "${dir}/${target}.rc"
        @ONLY)
    target_sources(${target} PRIVATE "${dir}/${target}.rc")
    set_property(SOURCE "${dir}/${target}.rc" TARGET_DIRECTORY ${target} APPEND PROPERTY
        OBJECT_DEPENDS "${CORVANE_RC_MANIFEST}")
endfunction()

# Every executable defined in a folder and the folders below it.
function(corvane_add_windows_resources dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            corvane_add_windows_resource(${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        corvane_add_windows_resources("${subdir}")
    endforeach()
endfunction()
