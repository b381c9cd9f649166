# Drop-file readers: the caller's name, speed and time from the BBS's drop file.
target_sources(kxdoor PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/drop_files.cc)
