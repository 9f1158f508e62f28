# rvx_baseform: the base form window (unit BFROM) from its form definition
# src/resources/forms/BFROM.ui, on the navigator, the styled controls and
# the process side of the launcher contract.
add_library(rvx_baseform STATIC
  BFROM.cpp BFROM.h
  ${PROJECT_SOURCE_DIR}/src/resources/forms/BFROM.ui
)
set_target_properties(rvx_baseform PROPERTIES
  AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/src/resources/forms)
target_link_libraries(rvx_baseform PUBLIC
  rvx_baseform_core rvx_baseform_launcher_widgets rvx_controls
  rvx_navigator_widgets rvx_platform_widgets Qt6::Widgets)
