# rvx_entry_widgets: the entry program's windows (entry form, instructions
# dialog, masked edit and grid views) on the entry model, base form,
# controls and navigator.
set(RVX_AGENCY_SITE "https://www.example.gov.tw" CACHE STRING
    "The agency's web site address shown in the operating instructions")

set(rvx_entry_dir ${CMAKE_CURRENT_LIST_DIR})
set(rvx_forms ${CMAKE_CURRENT_LIST_DIR}/../resources/forms)
set(rvx_entry_res ${CMAKE_CURRENT_LIST_DIR}/../resources/entry)
configure_file(${rvx_entry_res}/Help.txt.in ${CMAKE_CURRENT_BINARY_DIR}/entryres/Help.txt @ONLY)

add_library(rvx_entry_widgets STATIC
  ${rvx_entry_dir}/Help.cpp ${rvx_entry_dir}/Help.h
  ${rvx_entry_dir}/WindowFonts.cpp ${rvx_entry_dir}/WindowFonts.h
  ${rvx_entry_dir}/MaskEditWidget.cpp ${rvx_entry_dir}/MaskEditWidget.h
  ${rvx_entry_dir}/DetailGridWidget.cpp ${rvx_entry_dir}/DetailGridWidget.h
  ${rvx_entry_dir}/RVX3401FM.cpp ${rvx_entry_dir}/RVX3401FM.h
  ${rvx_entry_dir}/WindowPictures.cpp ${rvx_entry_dir}/WindowPictures.h
)
set_target_properties(rvx_entry_widgets PROPERTIES AUTOUIC_SEARCH_PATHS ${rvx_forms})
target_link_libraries(rvx_entry_widgets PUBLIC
  rvx_entry rvx_baseform rvx_controls rvx_navigator_widgets rvx_platform_widgets rvx_resources Qt6::Widgets)
qt_add_resources(rvx_entry_widgets rvx_entry_texts
  PREFIX /entry
  BASE ${CMAKE_CURRENT_BINARY_DIR}/entryres
  FILES ${CMAKE_CURRENT_BINARY_DIR}/entryres/Help.txt
)
