# Fails when a program source includes the ui_*.h of a window other than its
# own (Unit1.cpp may include ui_Unit1.h only), or when a header includes one.
file(GLOB_RECURSE sources
    ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h
    ${SOURCE_DIR}/generation/*.cpp ${SOURCE_DIR}/generation/*.h
    ${SOURCE_DIR}/components/*.cpp ${SOURCE_DIR}/components/*.h
    ${SOURCE_DIR}/toolkit/*.cpp ${SOURCE_DIR}/toolkit/*.h)
set(offences "")
foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]ui_[A-Za-z0-9_]+\\.h[\">]")
    get_filename_component(own ${source} NAME_WE)
    get_filename_component(extension ${source} LAST_EXT)
    foreach(line ${includes})
        string(REGEX REPLACE ".*ui_([A-Za-z0-9_]+)\\.h.*" "\\1" window "${line}")
        if(NOT extension STREQUAL ".cpp" OR NOT window STREQUAL own)
            file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
            list(APPEND offences "${shown} includes ui_${window}.h")
        endif()
    endforeach()
endforeach()
if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR "Windows reach into other windows' controls:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources: every window includes only its own ui_*.h")
