# rvx_baseform_core: the process side of the base form (QtCore): action
# log, launcher parameters and commands, the launcher's shared block.
add_library(rvx_baseform_core STATIC
  ActionLog.cpp ActionLog.h
  ActionLogLock.cpp ActionLogLock.h
  Launcher.cpp Launcher.h
  MemShare.cpp MemShare.h
)
target_link_libraries(rvx_baseform_core PUBLIC rvx_platform Qt6::Core)
if(UNIX AND NOT APPLE)
  target_link_libraries(rvx_baseform_core PUBLIC rt)
endif()

# rvx_baseform_launcher_widgets: the launcher commands acting on real
# windows and RepaintControlGrids over the data-aware grids.
add_library(rvx_baseform_launcher_widgets STATIC
  LauncherWidgets.cpp LauncherWidgets.h
)
target_link_libraries(rvx_baseform_launcher_widgets PUBLIC rvx_baseform_core rvx_platform_widgets Qt6::Widgets)
