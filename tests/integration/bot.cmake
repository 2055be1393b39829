# The real server and three real bots play whole games over loopback.
if(TARGET bot AND TARGET server)
  add_executable(bot_integration_tests ${CMAKE_CURRENT_LIST_DIR}/bot_game_test.cpp)
  target_link_libraries(bot_integration_tests PRIVATE tolvane_test_support GTest::gtest_main)
  add_dependencies(bot_integration_tests bot server)
  gtest_discover_tests(bot_integration_tests PROPERTIES TIMEOUT 120)
endif()
