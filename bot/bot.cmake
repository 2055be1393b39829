# The bot: its logic as a library (game model, ratings, negotiations, delays,
# chat, decision log, console text) and the program that drives it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BOT_TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)

add_library(tolvane_bot_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/game_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hosts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decision_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ratings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/negotiations.cpp
)
target_include_directories(tolvane_bot_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tolvane_bot_logic PUBLIC tolvane_core tolvane_emotion PRIVATE PkgConfig::BOT_TINYXML2)

add_executable(bot
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_transport.cpp
)
target_link_libraries(bot PRIVATE tolvane_bot_logic tolvane_net)
