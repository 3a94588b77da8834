# The --keys script parser and its player on arbitrary text (pure: the source is compiled in).
tork_add_fuzz_target(fuzz_key_script SOURCES FuzzKeyScript.cpp ${CMAKE_SOURCE_DIR}/app/KeyScript.cpp)
