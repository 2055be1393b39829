# The real client window under Xvfb, played by a test build of the client
# against the real server and one real bot.
if(TARGET tolvane_client_wx AND TARGET server AND TARGET bot)
  add_executable(client_uitest ${CMAKE_CURRENT_LIST_DIR}/client_ui_driver.cpp)
  target_link_libraries(client_uitest PRIVATE tolvane_client_wx)
  add_executable(client_integration_tests ${CMAKE_CURRENT_LIST_DIR}/client_window_test.cpp)
  target_link_libraries(client_integration_tests PRIVATE tolvane_test_support GTest::gtest_main)
  add_dependencies(client_integration_tests client client_uitest server bot)
  gtest_discover_tests(client_integration_tests PROPERTIES TIMEOUT 120)
endif()
