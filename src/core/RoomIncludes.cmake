# cmake -DROOT=src/core -DROOM=data "-DBELOW=app;engine;..." -DSTAMP=FILE -P RoomIncludes.cmake
#
# Fails when a file of the room includes a header of a room that is neither its own nor below it: such an
# include runs back up and ties a lower layer to its users. Every include of another room names the room
# ("data/AppDATA.h"), so the folder in front of the first slash tells which room a header belongs to.
cmake_minimum_required(VERSION 3.25)
file(GLOB files ${ROOT}/${ROOM}/*.cpp ${ROOT}/${ROOM}/*.h)
set(faults "")
foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" room "${line}")
        if(room STREQUAL ROOM OR NOT IS_DIRECTORY ${ROOT}/${room})
            continue()
        endif()
        if(NOT room IN_LIST BELOW)
            file(RELATIVE_PATH name ${ROOT} ${file})
            string(STRIP "${line}" line)
            list(APPEND faults "  src/core/${name}: ${line}")
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n" faults)
    message(FATAL_ERROR "These includes run from src/core/${ROOM} to a room that is not below it "
        "(below it: ${BELOW}); move the shared part down or the file up:\n${faults}")
endif()
file(TOUCH ${STAMP})
