# The real server binary in a temporary folder, driven over loopback.
add_executable(server_integration_tests
  ${CMAKE_CURRENT_LIST_DIR}/server_game_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_robustness_test.cpp
)
target_link_libraries(server_integration_tests PRIVATE tolvane_test_support GTest::gtest_main)
add_dependencies(server_integration_tests server)
gtest_discover_tests(server_integration_tests)
