# rvx_entry: the entry form's model, the application data file and the
# entry commands, without a window. QtCore only.
add_library(rvx_entry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DataFile.cpp ${CMAKE_CURRENT_LIST_DIR}/DataFile.h
  ${CMAKE_CURRENT_LIST_DIR}/DetailGrid.cpp ${CMAKE_CURRENT_LIST_DIR}/DetailGrid.h
  ${CMAKE_CURRENT_LIST_DIR}/EditMask.cpp ${CMAKE_CURRENT_LIST_DIR}/EditMask.h
  ${CMAKE_CURRENT_LIST_DIR}/EntryCommands.cpp ${CMAKE_CURRENT_LIST_DIR}/EntryCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/EntryModel.cpp ${CMAKE_CURRENT_LIST_DIR}/EntryModel.h
  ${CMAKE_CURRENT_LIST_DIR}/EntryServices.h
  ${CMAKE_CURRENT_LIST_DIR}/HeaderField.cpp ${CMAKE_CURRENT_LIST_DIR}/HeaderField.h
  ${CMAKE_CURRENT_LIST_DIR}/Validation.cpp ${CMAKE_CURRENT_LIST_DIR}/Validation.h
)
target_include_directories(rvx_entry PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(rvx_entry PUBLIC rvx_platform Qt6::Core)
