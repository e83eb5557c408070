# Copies every file below SOURCE to the same place below DESTINATION unless a
# file is there already: a library the user has edited beside the program is
# never replaced by the shipped one.
file(GLOB_RECURSE contentFiles RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(contentFile ${contentFiles})
  if(NOT EXISTS ${DESTINATION}/${contentFile})
    get_filename_component(folder ${DESTINATION}/${contentFile} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${SOURCE}/${contentFile} ${DESTINATION}/${contentFile})
  endif()
endforeach()
