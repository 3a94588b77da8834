# The OSC front end's datagram decoding and dispatch on arbitrary bytes (pure: the sources are
# compiled in, liblo decodes).
tork_add_fuzz_target(fuzz_osc_dispatch SOURCES FuzzOscDispatch.cpp
  ${CMAKE_SOURCE_DIR}/app/osc/OscDispatch.cpp ${CMAKE_SOURCE_DIR}/app/command/Command.cpp
  ${CMAKE_SOURCE_DIR}/app/command/CommandHub.cpp
  LIBS tork_engine tork_platform PkgConfig::LIBLO)
# The web control surface's JSON commands and state (pure: the sources are compiled in).
tork_add_fuzz_target(fuzz_json_commands SOURCES FuzzJsonCommands.cpp
  ${CMAKE_SOURCE_DIR}/app/web/JsonCommands.cpp ${CMAKE_SOURCE_DIR}/app/command/Command.cpp
  LIBS tork_engine nlohmann_json::nlohmann_json)
