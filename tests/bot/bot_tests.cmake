# Unit tests of the bot, driven in-process through a fake connection and a
# manual clock.
add_executable(bot_tests
  ${CMAKE_CURRENT_LIST_DIR}/game_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ratings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/negotiations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chat_delays_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_screen_test.cpp
)
target_include_directories(bot_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bot_tests PRIVATE tolvane_bot_logic tolvane_test_support GTest::gtest_main)
gtest_discover_tests(bot_tests)
