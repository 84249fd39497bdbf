# The GUI: Qt Widgets over the core. Included by the top CMakeLists.txt when
# Qt6 Widgets exists, before the automation server (which links zqqt).
#   zqqt    gui/common: text at the edge, boxes, dialogs, progress window and
#           the Qt front end, shared by zq-gui and zq-automation
#   zqgui   the main window and its screens
#   zq-gui  the interactive program, beside zq (which hands over to it)
set(ZQ_GUI_DIR ${CMAKE_CURRENT_LIST_DIR})

file(GLOB ZQ_QT_SOURCES CONFIGURE_DEPENDS ${ZQ_GUI_DIR}/common/*.cpp ${ZQ_GUI_DIR}/common/*.h)
add_library(zqqt STATIC ${ZQ_QT_SOURCES})
set_target_properties(zqqt PROPERTIES AUTOMOC ON)
target_link_libraries(zqqt PUBLIC zqcore Qt6::Widgets)

file(GLOB ZQ_GUI_SOURCES CONFIGURE_DEPENDS ${ZQ_GUI_DIR}/*.cpp ${ZQ_GUI_DIR}/*.h)
list(FILTER ZQ_GUI_SOURCES EXCLUDE REGEX "/gui_main\\.cpp$")
add_library(zqgui STATIC ${ZQ_GUI_SOURCES})
set_target_properties(zqgui PROPERTIES AUTOMOC ON)
target_link_libraries(zqgui PUBLIC zqqt)
# The About box shows the version zq --version prints.
target_compile_definitions(zqgui PRIVATE ZQ_VERSION="${PROJECT_VERSION}")

add_executable(zq-gui ${ZQ_GUI_DIR}/gui_main.cpp)
target_link_libraries(zq-gui PRIVATE zqgui)
set_target_properties(zq-gui PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(zq zq-gui)
install(TARGETS zq-gui RUNTIME DESTINATION ${ZQ_INSTALL_PROGRAM_DIR})
# The help command opens the README installed beside the program and its data.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${ZQ_INSTALL_PROGRAM_DIR})

# The desktop entry (Exec names the installed zq-gui by its absolute path)
# and the MIME type of ".zq5" documents.
install(CODE "
  set(zq_share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  if(IS_ABSOLUTE \"${CMAKE_INSTALL_DATADIR}\")
    set(zq_share \"\$ENV{DESTDIR}${CMAKE_INSTALL_DATADIR}\")
  endif()
  set(zq_program \"\${CMAKE_INSTALL_PREFIX}/${ZQ_INSTALL_PROGRAM_DIR}/zq-gui\")
  if(IS_ABSOLUTE \"${ZQ_INSTALL_PROGRAM_DIR}\")
    set(zq_program \"${ZQ_INSTALL_PROGRAM_DIR}/zq-gui\")
  endif()
  file(READ \"${ZQ_GUI_DIR}/resources/halvex.desktop.in\" zq_desktop)
  string(REPLACE \"@ZQ_GUI_PROGRAM@\" \"\${zq_program}\" zq_desktop \"\${zq_desktop}\")
  file(WRITE \"\${zq_share}/applications/halvex.desktop\" \"\${zq_desktop}\")
  file(MAKE_DIRECTORY \"\${zq_share}/mime/packages\")
  file(COPY_FILE \"${ZQ_GUI_DIR}/resources/halvex.xml\" \"\${zq_share}/mime/packages/halvex.xml\")
")

if(ZQ_TESTS)
  find_package(Qt6 COMPONENTS Test REQUIRED)
  # One QtTest program per tests/gui/test_*.cpp, on the offscreen platform;
  # each makes its own install folder (a copy of the delivered data) and
  # configuration folder (tests/gui/gui_test_support.h).
  file(GLOB ZQ_GUI_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/gui/test_*.cpp)
  foreach(src ${ZQ_GUI_TESTS})
    get_filename_component(name ${src} NAME_WE)
    add_executable(gui_${name} ${src} ${CMAKE_SOURCE_DIR}/tests/gui/gui_test_support.cpp)
    set_target_properties(gui_${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(gui_${name} PRIVATE zqgui Qt6::Test)
    target_compile_definitions(gui_${name} PRIVATE ZQ_BINARY_DIR="${CMAKE_BINARY_DIR}"
      ZQ_VERSION="${PROJECT_VERSION}")
    add_dependencies(gui_${name} zqdata)
    add_test(NAME gui_${name} COMMAND gui_${name})
    set_tests_properties(gui_${name} PROPERTIES TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZQ_BINARY_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endif()
