# Copies SRC to DST only when DST does not exist: the program folder's Setup.ini holds
# the user's settings once Movara has run, and a build never overwrites them.
if(NOT EXISTS "${DST}")
    file(COPY_FILE "${SRC}" "${DST}")
endif()
