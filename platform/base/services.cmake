# Files, profile store, processes, threads and the other system services of the platform layer.
list(APPEND BASE_SOURCES
  paths.cpp names.cpp files.cpp atomic_write.cpp file_io.cpp lock_file.cpp profile.cpp install.cpp
  process.cpp threads.cpp dynamic_library.cpp clock.cpp memory_status.cpp command_line.cpp run_log.cpp)
list(APPEND BASE_TESTS)
