# The tests that need no toolkit and no system of their own: one library of
# them, linked by the Linux suite and by the Windows suite, so that the
# parsers, the arithmetic, the settings and the job controller's whole jobs
# are tried on both systems. The stand-in runs in the Linux suite's
# process; the Windows suite is given the address of one.
set(tests ${CMAKE_SOURCE_DIR}/tests)
add_library(clipvane_core_tests OBJECT
  ${tests}/support/coreenv.h ${tests}/support/coreenv.cpp
  ${tests}/support/corejob.h ${tests}/support/corejob.cpp
  ${tests}/support/corpus.h ${tests}/support/corpus.cpp
  ${tests}/core/base/strtoint_test.cpp
  ${tests}/core/base/textlines_test.cpp
  ${tests}/core/conversion/commandline_test.cpp
  ${tests}/core/conversion/outputname_test.cpp
  ${tests}/core/conversion/pipefeed_test.cpp
  ${tests}/core/download/kilobytes_test.cpp
  ${tests}/core/download/resumejournal_test.cpp
  ${tests}/core/queue/addresslist_test.cpp
  ${tests}/core/download/flvwatcher_test.cpp
  ${tests}/core/job/progressmath_test.cpp
  ${tests}/core/job/jobcontroller_test.cpp
  ${tests}/core/net/weburl_test.cpp
  ${tests}/core/net/ratelimit_test.cpp
  ${tests}/core/browser/pageplayer_test.cpp
  ${tests}/core/subtitles/cues_test.cpp
  ${tests}/core/subtitles/subtitletrack_test.cpp
  ${tests}/core/settings/outputfolder_test.cpp
  ${tests}/core/settings/inifile_test.cpp
  ${tests}/core/source/servicehosts_test.cpp
  ${tests}/core/source/videopage_test.cpp
  ${tests}/core/source/playlist_test.cpp
  ${tests}/core/source/streamlookup_test.cpp
  ${tests}/core/source/dashmanifest_test.cpp
  ${tests}/core/source/hlsplaylist_test.cpp
  ${tests}/core/source/pagemedia_test.cpp
  ${tests}/tools/nnn/dialect_test.cpp
  ${tests}/cli/jsonevents_test.cpp
  ${tests}/cli/terminaltext_test.cpp
  ${tests}/platform/loopexecutor_test.cpp
  ${tests}/platform/files_test.cpp
  ${tests}/platform/singleinstance_test.cpp
  ${tests}/platform/childprocess_test.cpp
  ${tests}/platform/outboundpipe_test.cpp
)
target_include_directories(clipvane_core_tests PUBLIC ${tests})
# The child the child-process contract starts, built for the same system.
add_executable(clipvane_test_child ${tests}/platform/childhelper.cpp)
target_link_libraries(clipvane_test_child PRIVATE clipvane_platform)
# A browser engine that plays scripted pages over the same pipe.
add_executable(clipvane_fake_engine ${tests}/core/browser/fakeengine.cpp)
# The JSON library comes with the core, as the program has it.
target_link_libraries(clipvane_fake_engine PRIVATE clipvane_core)
add_dependencies(clipvane_core_tests clipvane_test_child clipvane_fake_engine)
target_link_libraries(clipvane_core_tests PUBLIC clipvane_core clipvane_cli_view nnn_dialect)
if(WIN32)
  target_link_libraries(clipvane_core_tests PUBLIC gtest)
  target_compile_definitions(clipvane_core_tests PRIVATE
    CLIPVANE_SHARED="Z:${CMAKE_SOURCE_DIR}/../shared"
    CLIPVANE_TEST_MEDIA="Z:${CMAKE_BINARY_DIR}/test-media"
    CLIPVANE_TEST_CHILD="Z:$<TARGET_FILE:clipvane_test_child>"
    CLIPVANE_TEST_FAKE_ENGINE="Z:$<TARGET_FILE:clipvane_fake_engine>")
else()
  target_link_libraries(clipvane_core_tests PUBLIC GTest::gtest clipvane_standin)
  target_compile_definitions(clipvane_core_tests PRIVATE
    CLIPVANE_SHARED="${CMAKE_SOURCE_DIR}/../shared"
    CLIPVANE_TEST_MEDIA="${CMAKE_BINARY_DIR}/test-media"
    CLIPVANE_TEST_CHILD="$<TARGET_FILE:clipvane_test_child>"
    CLIPVANE_TEST_FAKE_ENGINE="$<TARGET_FILE:clipvane_fake_engine>")
endif()
clipvane_check_no_toolkit(clipvane_core_tests)
