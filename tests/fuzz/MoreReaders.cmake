# MIDI files and RIBBON drawings (pure readers, compiled in; the MIDI input's message handling
# with RtMidi behind it).
tork_add_fuzz_target(fuzz_midi_file SOURCES FuzzMidiFile.cpp ${CMAKE_SOURCE_DIR}/input/MidiFile.cpp
  ${CMAKE_SOURCE_DIR}/input/MidiInput.cpp
  LIBS tork_engine tork_platform PkgConfig::RTMIDI)
tork_add_fuzz_target(fuzz_ribbon SOURCES FuzzRibbon.cpp ${CMAKE_SOURCE_DIR}/effects/RibbonLogic.cpp
  LIBS tork_engine)
# Recorded performances: the recorder reads the file and plays its snapshots into layers.
# Its message lines go through the platform's message sink, compiled in (it needs no SDL).
tork_add_fuzz_target(fuzz_demo_data SOURCES FuzzDemoData.cpp ${CMAKE_SOURCE_DIR}/app/DemoRecorder.cpp
  ${CMAKE_SOURCE_DIR}/platform/Messages.cpp
  LIBS tork_engine tork_gfx_decode)
# The recorder's App constructor reads the App's layers; the App itself is not linked here, so
# the dynamic-type check (which needs the App's type information) stays off for this target.
target_compile_options(fuzz_demo_data PRIVATE -fno-sanitize=vptr)
