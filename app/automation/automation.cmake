# The automation server (QtDBus): a library of its own so that the core stays
# free of Qt. Included by the top CMakeLists.txt when Qt6 DBus exists and the
# GUI's Qt library zqqt (boxes and file dialogs) has been built.
set(ZQ_AUTOMATION_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(zqautomation STATIC
  ${ZQ_AUTOMATION_DIR}/automation_server.cpp
  ${ZQ_AUTOMATION_DIR}/automation_frontend.cpp
  ${ZQ_AUTOMATION_DIR}/automation_display.cpp
  ${ZQ_AUTOMATION_DIR}/command_words.cpp
  ${ZQ_AUTOMATION_DIR}/automation_objects.h)
set_target_properties(zqautomation PROPERTIES AUTOMOC ON)
# Boxes and the file dialog (gui/common) are shown when the server finds a
# display; without one every unanswered question takes its first button.
target_link_libraries(zqautomation PUBLIC zqcore zqqt Qt6::Core Qt6::DBus)

# The server lives in a program of its own, so that batch runs of zq never
# load Qt; zq hands an automation switch on to it (see app/zq_main.cpp).
add_executable(zq-automation ${CMAKE_SOURCE_DIR}/app/zq_main.cpp)
target_link_libraries(zq-automation PRIVATE zqautomation)
target_compile_definitions(zq-automation PRIVATE ZQ_WITH_AUTOMATION=1 ZQ_VERSION="${PROJECT_VERSION}")
set_target_properties(zq-automation PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(zq zq-automation)
install(TARGETS zq-automation RUNTIME DESTINATION ${ZQ_INSTALL_PROGRAM_DIR})

# The D-Bus activation file: "zq -Automation" starts when a client asks for
# the name Vodiva.HxCmd. Installed with the program, naming the program in
# its own folder (the link in bin/ may be left out by a packager).
include(GNUInstallDirs)
set(ZQ_DBUS_SERVICES_DIR "${CMAKE_INSTALL_DATADIR}/dbus-1/services"
    CACHE STRING "Where the D-Bus activation file of the automation server is installed")
install(CODE "
  set(zq_services \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZQ_DBUS_SERVICES_DIR}\")
  if(IS_ABSOLUTE \"${ZQ_DBUS_SERVICES_DIR}\")
    set(zq_services \"\$ENV{DESTDIR}${ZQ_DBUS_SERVICES_DIR}\")
  endif()
  set(zq_program \"\${CMAKE_INSTALL_PREFIX}/${ZQ_INSTALL_PROGRAM_DIR}/zq\")
  if(IS_ABSOLUTE \"${ZQ_INSTALL_PROGRAM_DIR}\")
    set(zq_program \"${ZQ_INSTALL_PROGRAM_DIR}/zq\")
  endif()
  execute_process(COMMAND sh \"${CMAKE_SOURCE_DIR}/scripts/install-dbus-service.sh\"
      \"\${zq_program}\" \"\${zq_services}\"
    RESULT_VARIABLE zq_rc)
  if(NOT zq_rc EQUAL 0)
    message(FATAL_ERROR \"writing the D-Bus activation file failed\")
  endif()
")

if(ZQ_TESTS)
  find_package(GTest REQUIRED)
  add_executable(test_automation_words ${CMAKE_SOURCE_DIR}/tests/automation/test_command_words.cpp
    ${CMAKE_SOURCE_DIR}/tests/support.cpp)
  target_link_libraries(test_automation_words PRIVATE zqautomation GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(test_automation_words DISCOVERY_MODE PRE_TEST)
endif()
